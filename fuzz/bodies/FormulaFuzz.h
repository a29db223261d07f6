#pragma once

// Fuzz entry bodies of the formula language: the libFuzzer targets call them
// and the formula tests replay the corpus through them. Bad input must give
// a logged failure, never a crash, a hang or memory beyond its size.

#include <cstddef>
#include <cstdint>

namespace Quill::Fuzz {

// Compiles the bytes as formula text (with the outside names of the Ext self
// test registered) and evaluates the result with the void context; what
// compiles must evaluate alike token by token and after a write and a read
// of its stored form. Traps on a difference. The content compiler's program
// check then walks the same program.
void CompileAndEvaluate(const uint8_t* data, size_t size);

// Reads the bytes as a stored formula and evaluates what reads with the void
// context; what reads must evaluate alike token by token, and write and
// read again and evaluate alike.
void LoadAndEvaluate(const uint8_t* data, size_t size);

}  // namespace Quill::Fuzz
