#!/usr/bin/env python3
"""Draws the PDF plans the underlay tests read, with reportlab, into the
folder given as the only argument. Lengths below are millimetres on paper;
reportlab puts the origin at the lower-left corner of the page."""
import sys

from reportlab.lib.pagesizes import A3, A4, landscape
from reportlab.lib.units import mm
from reportlab.pdfgen import canvas

out = sys.argv[1]

# A plan at 1:50 on A4: a 100 mm wall line 100 mm above the bottom edge and a
# 200 mm one 30 mm from the left edge.
c = canvas.Canvas(f"{out}/plan.pdf", pagesize=A4)
c.setLineWidth(1)
c.line(50 * mm, 100 * mm, 150 * mm, 100 * mm)
c.line(30 * mm, 50 * mm, 30 * mm, 250 * mm)
c.showPage()
c.save()

# Twelve pages, page k (1-based) being (100 + 10 k) mm by 150 mm with a square
# 20 mm from its lower-left corner.
c = canvas.Canvas(f"{out}/twelve.pdf")
for k in range(1, 13):
    c.setPageSize(((100 + 10 * k) * mm, 150 * mm))
    c.rect(20 * mm, 20 * mm, 10 * mm, 10 * mm, fill=1)
    c.showPage()
c.save()

# Pages given in device-independent pixels (1/96 inch) as the renderer reports
# them: 800 x 600, and 1000 x 1.
for name, (w, h) in {"dip800x600": (800, 600), "dip1000x1": (1000, 1)}.items():
    c = canvas.Canvas(f"{out}/{name}.pdf", pagesize=(w * 72 / 96, h * 72 / 96))
    c.line(0, 0, w * 72 / 96, h * 72 / 96)
    c.showPage()
    c.save()

# Sizes the paper trade names: A3 landscape.
c = canvas.Canvas(f"{out}/a3.pdf", pagesize=landscape(A3))
c.rect(10 * mm, 10 * mm, 400 * mm, 277 * mm)
c.showPage()
c.save()
