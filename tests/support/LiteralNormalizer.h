// The feed rewrite done the slow, literal way: one whole-text regular
// expression replacement after another. Tests and benchmarks compare the
// program's one-pass rewrite with it.
#pragma once

#include <string>
#include <string_view>

std::string LiteralNormalize(std::string_view bytes, std::string_view nowText);
