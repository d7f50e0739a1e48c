#pragma once

#include <array>

namespace fortune {

struct Answer
{
    float draw;
    const char *text;
    const char *soundFile;
};

inline constexpr std::array<Answer, 8> AnswerTable{{
    {1, "YES", R"(c:\windows\1.wav)"},
    {2, "Signs point to yes", R"(c:\windows\2.wav)"},
    {3, "It is decidedly so", R"(c:\windows\3.wav)"},
    {4, "Ask again later", R"(c:\windows\4.wav)"},
    {5, "Outlook not so good", R"(C:\windows\5.wav)"},
    {6, "My sources say no", R"(c:\windows\6.wav)"},
    {7, "Don't count on it", R"(c:\windows\7.wav)"},
    {8, "As I see it, yes", R"(c:\windows\8.wav)"},
}};

// The draw for a value r with 0 <= r < 1: floor(8r) + 1, a whole number from 1 to 8.
float drawFromUnit(float r);

} // namespace fortune
