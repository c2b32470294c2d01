#include "RandomUniform.h"

#include "UniformGenerator.h"
#include "internal/RandomUniformState.h"

namespace random_uniform_internals {

namespace {

// Zero at process start (static storage, constant-initialised).
constinit ShuffleTable table;

} // namespace

ShuffleTable &processTable() { return table; }

std::int32_t congruentialStep(std::int32_t s) { return uniform_generator::step(s); }

} // namespace random_uniform_internals

float RandomUniform(std::int32_t &seed)
{
    return uniform_generator::draw(random_uniform_internals::processTable(), seed);
}
