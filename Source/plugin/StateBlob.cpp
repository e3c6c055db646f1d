#include "StateBlob.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <locale>
#include <optional>
#include <sstream>
#include <string>

namespace
{
constexpr char magic[] { 'V', 'C', '2', '!' };
constexpr int headerSize = 8;

/** The number `text` starts with, whatever the process's locale; nothing for text that starts
    with none, for "nan" and "inf", and for a magnitude past double's range. The framework's own
    reader is not used: its exponent overflows an int on a long run of digits. */
std::optional<double> readNumber (const juce::String& text)
{
    std::istringstream in (text.toStdString());
    in.imbue (std::locale::classic());
    double number = 0.0;
    in >> number;
    if (in.fail() || ! std::isfinite (number))
        return {};
    return number;
}
} // namespace

bool isValidUtf8 (const char* text, size_t numBytes)
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (text);

    for (size_t i = 0; i < numBytes;)
    {
        const auto lead = bytes[i];
        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        size_t extra = 0;
        unsigned char low = 0x80, high = 0xbf; // range of the first continuation byte
        if (lead >= 0xc2 && lead <= 0xdf)      extra = 1;
        else if (lead == 0xe0)                 { extra = 2; low = 0xa0; }
        else if (lead >= 0xe1 && lead <= 0xec) extra = 2;
        else if (lead == 0xed)                 { extra = 2; high = 0x9f; }
        else if (lead >= 0xee && lead <= 0xef) extra = 2;
        else if (lead == 0xf0)                 { extra = 3; low = 0x90; }
        else if (lead >= 0xf1 && lead <= 0xf3) extra = 3;
        else if (lead == 0xf4)                 { extra = 3; high = 0x8f; }
        else                                   return false;

        if (numBytes - i <= extra)
            return false;
        if (bytes[i + 1] < low || bytes[i + 1] > high)
            return false;
        for (size_t k = 2; k <= extra; ++k)
            if ((bytes[i + k] & 0xc0) != 0x80)
                return false;

        i += extra + 1;
    }
    return true;
}

bool hasProcessingInstructionAfterDeclaration (std::string_view text)
{
    auto rest = text.substr (std::min (text.find_first_not_of (" \t\r\n"), text.size()));
    if (rest.rfind ("<?xml", 0) == 0)
    {
        const auto end = rest.find ("?>");
        if (end == std::string_view::npos)
            return true;
        rest.remove_prefix (end + 2);
    }
    return rest.find ("<?") != std::string_view::npos;
}

bool hasMalformedCharacterReference (std::string_view text)
{
    for (auto at = text.find ("&#"); at != std::string_view::npos; at = text.find ("&#", at + 2))
    {
        auto rest = text.substr (at + 2);
        const auto hex = ! rest.empty() && (rest[0] == 'x' || rest[0] == 'X');
        if (hex)
            rest.remove_prefix (1);

        const auto digits = rest.find_first_not_of (hex ? "0123456789abcdefABCDEF" : "0123456789");
        if (digits == 0 || digits == std::string_view::npos || rest[digits] != ';' || digits > 8)
            return true;

        const auto code = std::stoul (std::string (rest.substr (0, digits)), nullptr, hex ? 16 : 10);
        if (code == 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return true;
    }
    return false;
}

std::unique_ptr<juce::XmlElement> readStateXml (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes < headerSize + 1)
        return {};

    const auto* bytes = static_cast<const char*> (data);
    if (std::memcmp (bytes, magic, sizeof (magic)) != 0)
        return {};

    const auto length = (int) juce::ByteOrder::littleEndianInt (bytes + 4);
    if (length <= 0)
        return {};

    const auto* text = bytes + headerSize;
    auto textLength = (size_t) juce::jmin (length, sizeInBytes - headerSize);
    if (const auto* end = static_cast<const char*> (std::memchr (text, 0, textLength)))
        textLength = (size_t) (end - text);

    // The framework's parser reads past the end of malformed UTF-8: such text is refused first.
    if (! isValidUtf8 (text, textLength))
        return {};

    // It also loops for ever on a processing instruction followed by text inside an element. A
    // saved state has none beyond its leading XML declaration: anything else is refused.
    if (hasProcessingInstructionAfterDeclaration ({ text, textLength }))
        return {};

    // And it reads past the end of a character reference cut off by it: every reference must be
    // whole and name a character.
    if (hasMalformedCharacterReference ({ text, textLength }))
        return {};

    return juce::parseXML (juce::String::fromUTF8 (text, (int) textLength));
}

void keepReadableValues (juce::ValueTree& state)
{
    static const juce::Identifier valueProperty ("value");

    for (auto child : state)
    {
        if (! child.hasProperty (valueProperty))
            continue;

        // Attributes read from XML may repeat a name; each copy is removed, the first one read.
        const auto number = readNumber (child.getProperty (valueProperty).toString());
        while (child.hasProperty (valueProperty))
            child.removeProperty (valueProperty, nullptr);

        if (number)
            child.setProperty (valueProperty, *number, nullptr);
    }
}
