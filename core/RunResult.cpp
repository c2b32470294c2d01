#include "RunResult.h"

#include "Conversions.h"

std::string resultText(float value) { return FloatToStrF(value, ffFixed, 10, 5); }
