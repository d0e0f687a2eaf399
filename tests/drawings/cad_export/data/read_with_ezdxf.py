"""Reads a DXF file with ezdxf, which no one here wrote, and prints what it
found as one JSON object: the problems its recover and audit report, the
layer table and every model-space entity with its measure and, for lines
and curves, its points."""
import json
import math
import sys

import ezdxf
from ezdxf import recover
from ezdxf.entities import Spline

doc, recovered = recover.readfile(sys.argv[1])
audited = doc.audit()
entities = []
for e in doc.modelspace():
    item = {"type": e.dxftype(), "layer": e.dxf.layer}
    if e.dxftype() == "LINE":
        item["length"] = math.hypot(e.dxf.end.x - e.dxf.start.x, e.dxf.end.y - e.dxf.start.y)
        item["points"] = [[e.dxf.start.x, e.dxf.start.y], [e.dxf.end.x, e.dxf.end.y]]
    elif e.dxftype() == "DIMENSION":
        item["measurement"] = e.get_measurement()
        item["block"] = e.dxf.geometry
    elif e.dxftype() == "TEXT":
        item["text"] = e.dxf.text
    elif e.dxftype() in ("CIRCLE", "ARC"):
        item["radius"] = e.dxf.radius
    elif e.dxftype() == "SPLINE":
        item["rational"] = bool(e.dxf.flags & Spline.RATIONAL)
        item["weights"] = len(e.weights)
    # The curve as ezdxf draws it, within 0.001 mm.
    if e.dxftype() in ("CIRCLE", "ARC", "ELLIPSE", "SPLINE"):
        item["points"] = [[p.x, p.y] for p in e.flattening(0.001)]
    entities.append(item)
print(json.dumps({
    "version": doc.dxfversion,
    "units": doc.header.get("$INSUNITS", 0),
    "errors": [str(x.message) for x in recovered.errors + audited.errors],
    "fixes": [str(x.message) for x in recovered.fixes + audited.fixes],
    "layers": {layer.dxf.name: {"color": layer.dxf.color, "linetype": layer.dxf.linetype}
               for layer in doc.layers},
    "entities": entities,
}))
