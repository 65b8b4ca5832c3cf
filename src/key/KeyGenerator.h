#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// The characters a generated keyword is drawn from.
inline constexpr std::string_view KeyAlphabet =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz+/";
inline constexpr int KeyLength = 16;

// A source of integers in 0 .. n - 1.
using TRandomBelow = std::function<std::uint32_t(std::uint32_t n)>;

// A uniform integer in 0 .. n - 1 (n >= 1) from the system's secure random
// source (getrandom).
std::uint32_t SecureRandomBelow(std::uint32_t n);

// `count` characters of `pool`, none taken twice: each draw takes the
// (L - r)-th of the L characters left, r from `random`. A count beyond the
// pool's length takes the whole pool.
std::string DrawKey(std::string_view pool, int count, const TRandomBelow& random);
// Draws with the secure random source.
std::string GenerateKey(std::string_view pool, int count);
