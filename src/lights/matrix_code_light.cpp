#include "lights/matrix_code_light.h"

#include "document/param_io.h"

namespace {
const bool registered = LightRegistry().Register<DS_MatrixCodeLight>(u"DS_MatrixCodeLight");
}  // namespace

DS_MatrixCodeLight::DS_MatrixCodeLight() = default;

void DS_MatrixCodeLight::Transfer(FieldIO& io) {
  Header(io, matrixHeader);
  params::UInt32Direct(io, "cellSize", cellSize);
  params::UInt32Direct(io, "density", density);
  params::UInt32Direct(io, "spinnerCount", spinnerCount);
  params::ULongDirect(io, "glowEnabled", glowEnabled);
  params::ULongDirect(io, "backgroundMode", backgroundMode);
  params::ULongDirect(io, "insertMode", insertMode);
  params::Int32Direct(io, "glyphColour", glyphColour);
  params::Int32Direct(io, "glowColour", glowColour);
  params::UInt32Set(io, "transparency", transparency);
  if (matrixHeader.version > 1) glyphImage.Transfer(io, "glyphImage");
  DS_2D_Light::Transfer(io);
}
