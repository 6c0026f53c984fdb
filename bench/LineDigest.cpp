/*
 * Folds a line's bytes into a running 64-bit FNV-1a hash and counts the line.
 */
#include "BenchDownload.h"

void LineDigest::Add(const char* text, size_t size)
{
    for (size_t i = 0; i < size; ++i) {
        hash_ ^= static_cast<unsigned char>(text[i]);
        hash_ *= 1099511628211ull;
    }
    // The closing newline makes line breaks count: "ab", "c" differs from "a", "bc".
    hash_ ^= '\n';
    hash_ *= 1099511628211ull;
    ++lines_;
}
