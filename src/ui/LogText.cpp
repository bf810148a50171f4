/*
 * Builds the shown text byte by byte in printable ASCII, working on unsigned values so that bytes
 * from 0x80 up cannot turn negative.
 */
#include "ui/LogText.h"

std::string DisplayedLogText(const std::string& message)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string shown;
    shown.reserve(message.size());
    for (const char c : message) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F) {
            shown += c;
        } else {
            // A line feed, 0x0A, gives the digits 0 and A.
            shown += "\\x";
            shown += kDigits[byte >> 4];
            shown += kDigits[byte & 0x0F];
        }
    }
    return shown;
}
