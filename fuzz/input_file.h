// The fuzz input as a file, for readers that open files by path: an
// in-memory file of the process, rewritten with each input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The path of the file now holding exactly `data`; aborts when the file
// cannot be made or written.
const std::string& fuzz_input_file(const std::uint8_t* data, std::size_t size);
