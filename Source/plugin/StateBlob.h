#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <memory>
#include <string_view>

/** Reads the XML of a saved state: "VC2!", a little-endian text length, the UTF-8 text, a zero
    byte. Returns nullptr for what cannot be read: shorter than 9 bytes, another magic, a length
    of zero or below, text that is not valid UTF-8, holds a processing instruction beyond its
    leading declaration or a malformed character reference, or is not well-formed XML. A length
    beyond the data is cut to the data; the text ends early at a zero byte. */
std::unique_ptr<juce::XmlElement> readStateXml (const void* data, int sizeInBytes);

/** True when `text` holds a character reference ("&#...;", "&#x...;") that is not whole (digits,
    then ";"), or names no character (0, a surrogate, beyond U+10FFFF). */
bool hasMalformedCharacterReference (std::string_view text);

/** True when `text` holds a processing instruction ("<?...") other than a leading XML declaration. */
bool hasProcessingInstructionAfterDeclaration (std::string_view text);

/** True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF). */
bool isValidUtf8 (const char* text, size_t numBytes);

/** Leaves every element of a restored state at most one "value", a finite number: the first one
    it held, read as a plain decimal number up to the first character that cannot continue it.
    A value that does not read as one ("nan", "inf", words, a magnitude past double's range) is
    removed, so its parameter takes its default. */
void keepReadableValues (juce::ValueTree& state);
