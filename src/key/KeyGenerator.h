#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The characters a generated keyword is drawn from.
inline constexpr std::string_view KeyAlphabet =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz+/";
inline constexpr int KeyLength = 16;

// The program's one random seed.
std::uint32_t& RandSeed();
// Steps the seed and returns a value in 0 .. n - 1.
std::uint32_t RandomBelow(std::uint32_t n);

// `count` characters of `pool`, none taken twice, drawn with the current
// seed. A count beyond the pool's length takes the whole pool.
std::string DrawKey(std::string_view pool, int count);
// Reseeds from the performance counter, then draws.
std::string GenerateKey(std::string_view pool, int count);
