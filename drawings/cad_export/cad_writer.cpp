/*
 * Gives the abstract writer base its out-of-line virtual destructor.
 */
#include "drawings/cad_export/cad_writer.h"

namespace ruvo {

CadWriter::~CadWriter() = default;

} // namespace ruvo
