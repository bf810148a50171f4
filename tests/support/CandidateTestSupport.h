// What the candidate routines' tests share: a printable form of a text, a table of conversions
// checked through any of the three calling forms, the same table against guard pages before
// and after each text, and the walk over every short text.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/Extended.h"
#include "platform/FormatGeneral.h"
#include "support/GuardedText.h"

// The text in quotes, with control bytes and bytes from 127 up as \xNN and anything past 60
// characters cut; "null" for the null text.
inline std::string ShowText(const char* text)
{
    if (!text)
        return "null";
    std::string shown = "\"";
    for (const char* p = text; *p; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c < 32 || c >= 127) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            shown += escaped;
        } else {
            shown += *p;
        }
    }
    return shown.size() > 60 ? shown.substr(0, 60) + "...\"" : shown + "\"";
}
inline std::string ShowText(const std::string& text)
{
    return ShowText(text.c_str());
}

// Extended results compare in all 80 bits, so that -0 and +0 differ.
template <class T>
bool SameResult(T a, T b)
{
    if constexpr (std::is_same_v<T, Extended>)
        return std::memcmp(&a, &b, 10) == 0;
    else
        return a == b;
}

template <class T>
std::string ShowResult(T value)
{
    if constexpr (std::is_same_v<T, Extended>)
        return FormatGeneral(value);
    else
        return std::to_string(value);
}

// One conversion of a table: the text (nullptr for the null text), the result and the Code.
template <class T>
struct TConversion {
    const char* Text;
    T Result;
    int32_t Position;
};

// The routine's result and Code for one text; label says which routine or placement it was.
template <class TRoutine, class T>
void ExpectConversion(TRoutine routine, const char* text, T result, int32_t position, const std::string& label = "")
{
    int32_t code = -99;
    const T actual = routine(text, code);
    const std::string where = (label.empty() ? "" : label + " ") + ShowText(text);
    EXPECT_TRUE(SameResult(actual, result))
        << where << ": " << ShowResult(actual) << " expected " << ShowResult(result);
    EXPECT_EQ(code, position) << where;
}

// Every case of a table whose rows have Text, Result and Position.
template <class TCase, std::size_t N, class TRoutine>
void ExpectConversions(const TCase (&cases)[N], TRoutine routine, const std::string& label = "")
{
    for (const TCase& c : cases)
        ExpectConversion(routine, c.Text, c.Result, c.Position, label);
}

// The table again with each text against the page after its terminator, then against the page
// before its first character: a read outside the text faults there and shows as an exception.
template <class TCase, std::size_t N, class TRoutine>
void ExpectConversionsGuarded(const TCase (&cases)[N], TRoutine routine, const std::string& label = "")
{
    TGuardedText guard;
    for (const TCase& c : cases) {
        if (!c.Text)
            continue;
        for (const bool atEnd : {true, false}) {
            const char* placed = atEnd ? guard.AtEnd(c.Text) : guard.AtStart(c.Text);
            const std::string where =
                label + (atEnd ? " before a guard page " : " after a guard page ") + ShowText(c.Text);
            try {
                ExpectConversion(routine, placed, c.Result, c.Position, where);
            } catch (const Exception& e) {
                ADD_FAILURE() << where << ": " << e.ClassName() << " " << e.Message();
            }
        }
    }
}

// For texts without a table: each must convert against either guard page as it does on the heap.
template <class TRoutine>
void ExpectSameOutcomeGuarded(TRoutine routine, const std::vector<std::string>& texts, const std::string& label)
{
    TGuardedText guard;
    for (const std::string& text : texts) {
        int32_t heapCode = -99;
        const auto heapResult = routine(text.c_str(), heapCode);
        for (const bool atEnd : {true, false}) {
            const char* placed = atEnd ? guard.AtEnd(text) : guard.AtStart(text);
            const std::string where = label + (atEnd ? " before a guard page" : " after a guard page");
            try {
                ExpectConversion(routine, placed, heapResult, heapCode, where);
            } catch (const Exception& e) {
                ADD_FAILURE() << where << " " << ShowText(text) << ": " << e.ClassName() << " " << e.Message();
            }
        }
    }
}

// Where the number of a text starts: past its leading blanks and one sign.
struct TNumberStart {
    std::size_t Index;  // the first character after them
    bool Signed;  // a sign was there
    bool Negative;  // it was '-'
};

inline TNumberStart SkipBlanksAndSign(const std::string& text)
{
    TNumberStart start{text.find_first_not_of(' '), false, false};
    if (start.Index == std::string::npos)
        start.Index = text.size();
    if (start.Index < text.size() && (text[start.Index] == '+' || text[start.Index] == '-')) {
        start.Signed = true;
        start.Negative = text[start.Index++] == '-';
    }
    return start;
}

// Every text of one to three bytes, each byte 1 to 255.
template <class TVisit>
void ForEachShortText(TVisit visit)
{
    char text[3];
    for (int a = 1; a < 256; ++a) {
        text[0] = static_cast<char>(a);
        visit(std::string(text, 1));
        for (int b = 1; b < 256; ++b) {
            text[1] = static_cast<char>(b);
            visit(std::string(text, 2));
            for (int c = 1; c < 256; ++c) {
                text[2] = static_cast<char>(c);
                visit(std::string(text, 3));
            }
        }
    }
}
