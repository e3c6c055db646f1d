/*
 * Checks how the processor writes its state to a binary block and which blocks it accepts back.
 * The tests save a state or build one byte by byte, hand it to setStateInformation and compare the
 * parameters, in plain units, with what the blob should have produced. Where a restore may change
 * the room, loadPendingRooms runs before the values are read, so that a room loading late cannot
 * alter them afterwards. Two tests call the text checks for UTF-8 and character references
 * directly, without a processor.
 */
#include "ProcessorTestSupport.h"
#include "StateBlob.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

using namespace chaintest;

namespace
{
// Keyed by parameter ID and converted from the normalised 0 to 1 into each parameter's own range,
// so two processors, or one before and after a restore, compare with a single map comparison.
std::map<juce::String, float> plainValues (QuellarRoomAudioProcessor& processor)
{
    std::map<juce::String, float> values;
    for (auto* p : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        values[ranged->getParameterID()] = ranged->convertFrom0to1 (ranged->getValue());
    }
    return values;
}

juce::MemoryBlock saved (QuellarRoomAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

/** A blob in the host format around the bytes of `text`, with the length field as given (or the text's). */
juce::MemoryBlock wrapBytes (const std::string& text, std::optional<juce::int32> lengthField = {})
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    // The text "mix=40" gives 15 bytes: four of magic, the length 6 as four little-endian bytes,
    // six of text and a closing zero that the length does not count.
    out.write ("VC2!", 4);
    // A given length is written as it stands, even when it disagrees with the text; the tests use
    // 0, -5 and 100000 to see which of the two is believed.
    out.writeInt (lengthField.value_or ((juce::int32) text.size()));
    out.write (text.data(), text.size());
    out.writeByte (0);
    return block;
}

// For text that is valid to begin with; bytes that are not UTF-8 have to go through wrapBytes,
// where no juce::String handles them.
juce::MemoryBlock wrap (const juce::String& xml, std::optional<juce::int32> lengthField = {})
{
    return wrapBytes (xml.toStdString(), lengthField);
}

void restore (QuellarRoomAudioProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), (int) block.getSize());
}

/** Moves every parameter away from its default and its preset value. */
void setUnusualValues (QuellarRoomAudioProcessor& processor)
{
    // Counts only the parameters that are set, so the normalised values run 0.13, 0.159, 0.188 and
    // so on, each different. With 26 parameters besides the room the last one gets 0.855; a 32nd
    // would pass 1.
    int n = 0;
    for (auto* p : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        // The room stays as it is: the round trip chooses it first and then needs the other values
        // to differ from that room's preset.
        if (ranged->getParameterID() != "verbAlgo")
            p->setValueNotifyingHost (0.13f + 0.029f * (float) n++);
    }
}
} // namespace

TEST (State, AFreshBlobIsTheHostFormatWithOneLineOfXml)
{
    QuellarRoomAudioProcessor processor;
    const auto block = saved (processor);
    const auto* bytes = static_cast<const char*> (block.getData());

    // Nine bytes frame the text: magic, length and closing zero. Stopping here on a smaller block
    // keeps the unsigned subtractions below from wrapping round.
    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (std::string (bytes, 4), "VC2!");
    EXPECT_EQ ((size_t) juce::ByteOrder::littleEndianInt (bytes + 4), block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const juce::String text (juce::CharPointer_UTF8 (bytes + 8), block.getSize() - 9);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMS>"));
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));

    auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PARAMS");
    juce::StringArray ids;
    for (auto* child : xml->getChildIterator())
    {
        EXPECT_EQ (child->getTagName(), "PARAM");
        // The XML parser would take the attributes in any order and number; count and order are
        // checked because the written form itself is under test.
        EXPECT_EQ (child->getNumAttributes(), 2);
        EXPECT_EQ (child->getAttributeName (0), "id");
        EXPECT_EQ (child->getAttributeName (1), "value");
        ids.add (child->getStringAttribute ("id"));
    }
    EXPECT_EQ (ids.size(), 27);
    auto sorted = ids;
    // The argument false makes the comparison case-sensitive, so upper-case letters sort before
    // lower-case ones.
    sorted.sort (false);
    EXPECT_EQ (ids, sorted) << "a fresh tree lists its parameters in ascending ID order";
}

TEST (State, SavingReplacesTheBlockContent)
{
    QuellarRoomAudioProcessor processor;
    // If the state were appended instead, the block would still begin with "left".
    juce::MemoryBlock block ("leftover", 8);
    processor.getStateInformation (block);
    EXPECT_EQ (std::string (static_cast<const char*> (block.getData()), 4), "VC2!");
}

TEST (State, ARoundTripReproducesEveryValueAcrossRooms)
{
    for (int room : { 1, 7, 20 })
    {
        SCOPED_TRACE (room);
        QuellarRoomAudioProcessor source;
        auto* roomParameter = source.parameters.getParameter ("verbAlgo");
        roomParameter->beginChangeGesture();
        // The parameter takes a normalised value, so a room number such as 7 goes through the
        // range first. The room has to be chosen before setUnusualValues, whose values must be the
        // last ones written.
        roomParameter->setValueNotifyingHost (roomParameter->convertTo0to1 ((float) room));
        roomParameter->endChangeGesture();
        setUnusualValues (source); // the values no longer match the room's preset

        QuellarRoomAudioProcessor target;
        restore (target, saved (source));
        ASSERT_TRUE (loadPendingRooms (target)); // nothing may load late
        // The floats are compared exactly, so the text form has to carry enough digits to bring
        // back each value unchanged.
        EXPECT_EQ (plainValues (target), plainValues (source));
    }
}

TEST (State, UnreadableBlobsChangeNothing)
{
    const juce::String validXml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMS><PARAM id=\"mix\" value=\"40.0\"/></PARAMS>";
    struct Case
    {
        const char* label;
        juce::MemoryBlock blob;
    };
    auto wrongMagic = wrap (validXml);
    // Only the first byte differs from a valid blob, so nothing but the magic can be the reason
    // for refusing it.
    static_cast<char*> (wrongMagic.getData())[0] = 'X';
    // Each blob must be refused as a whole. The eight-byte one is a bare header that promises 16
    // bytes and holds none. Several others contain a readable mix value of 40, which would show up
    // if a blob were applied in part.
    const Case cases[] {
        { "empty", juce::MemoryBlock() },
        { "eight bytes", juce::MemoryBlock ("VC2!\x10\0\0\0", 8) },
        { "wrong magic", wrongMagic },
        { "zero length", wrap (validXml, 0) },
        { "negative length", wrap (validXml, -5) },
        { "malformed xml", wrap ("<PARAMS><PARAM id=\"mix\" value=\"40") },
        { "not xml", wrap ("mix=40") },
        { "invalid utf-8", wrapBytes ("<PARAMS><PARAM id=\"mi\xff\xff\xff\" value=\"40\"/></PARAMS>") },
        // The framework's parser loops for ever on a processing instruction followed by text.
        { "processing instruction inside", wrap ("<?a?><PARAMS><?a?>=<PARAM id=\"mix\" value=\"40\"/></PARAMS>") },
        { "processing instruction after the declaration", wrap (validXml.replace ("<PARAMS>", "<PARAMS><?x?>")) },
        // It reads past the end of a character reference the text's end cuts off.
        { "character reference cut off", wrap (validXml.replace ("</PARAMS>", "&#x4")) },
        { "reference to no character", wrap (validXml.replace ("40.0", "&#xd800;40.0")) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        QuellarRoomAudioProcessor processor;
        // From default values, a restore that reset everything would go unnoticed, so the values
        // are moved away first.
        setUnusualValues (processor);
        const auto before = plainValues (processor);
        restore (processor, c.blob);
        EXPECT_EQ (plainValues (processor), before);
    }
}

TEST (State, Utf8CheckAcceptsWellFormedTextOnly)
{
    // Among the refused, c0 80 and e0 80 80 are overlong forms of zero, e2 82 stops one byte short
    // of a three-byte character, ed a0 80 encodes a surrogate, f4 90 80 80 lies past U+10FFFF, and
    // the 80 after "a" continues nothing.
    const std::pair<std::string, bool> cases[] {
        { "plain ASCII", true },           { "caf\xc3\xa9", true },         { "\xe2\x82\xac", true },
        { "\xf0\x9f\x8e\xb5", true },     { "", true },                     { "\xff", false },
        { "\xc0\x80", false },             { "\xe2\x82", false },            { "\xed\xa0\x80", false },
        { "\xf4\x90\x80\x80", false },     { "a\x80", false },               { "\xe0\x80\x80", false },
    };
    for (const auto& [text, valid] : cases)
        EXPECT_EQ (isValidUtf8 (text.data(), text.size()), valid) << juce::String::toHexString (text.data(), (int) text.size());
}

TEST (State, CharacterReferencesMustBeWholeAndNameACharacter)
{
    // True means malformed. Named entities such as &amp; are not its concern. A reference fails
    // when its semicolon or digits are missing, when a digit does not fit the base, as in &#12a;,
    // or when it names zero, a surrogate or a value past 10FFFF. &#x000000041; is refused although
    // its value is 41, while the six digits of &#x10FFFF; pass.
    const std::pair<std::string, bool> cases[] {
        { "none", false },         { "&amp;&lt;", false },     { "a&#x41;b", false },      { "&#65;", false },
        { "&#x9;", false },        { "&#x10FFFF;", false },    { "&#x", true },            { "&#x4", true },
        { "&#x41", true },         { "&#x;", true },           { "&#;", true },            { "&#xZ;", true },
        { "&#12a;", true },        { "&#0;", true },           { "&#xD800;", true },       { "&#x110000;", true },
        { "&#x000000041;", true }, { "ok &#65; then &#", true },
    };
    for (const auto& [text, malformed] : cases)
        EXPECT_EQ (hasMalformedCharacterReference (text), malformed) << text;
}

TEST (State, ALengthBeyondTheDataIsCutToTheData)
{
    QuellarRoomAudioProcessor processor;
    const juce::String xml = "<PARAMS><PARAM id=\"mix\" value=\"40.0\"/></PARAMS>";
    // The header promises far more than the block holds, so reading has to end with the block and
    // still find the whole text.
    restore (processor, wrap (xml, 100000));
    EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue ("mix")->load(), 40.0f);
}

TEST (State, AStateNamingOnlyMixSetsEveryOtherParameterToItsDefault)
{
    QuellarRoomAudioProcessor processor;
    restore (processor, wrap ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMS><PARAM id=\"mix\" value=\"40\"/></PARAMS>"));
    // The state names no room either, so the room returns to its default too, and its loading has
    // to finish before the values are read.
    ASSERT_TRUE (loadPendingRooms (processor));

    for (auto* p : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        SCOPED_TRACE (ranged->getParameterID());
        if (ranged->getParameterID() == "mix")
        {
            // The blob gives mix in its plain unit, hence the conversion; getDefaultValue is
            // normalised, so the others compare without one.
            EXPECT_FLOAT_EQ (ranged->convertFrom0to1 (p->getValue()), 40.0f);
        }
        else
            EXPECT_FLOAT_EQ (p->getValue(), p->getDefaultValue());
    }
}

TEST (State, OnlyAFiniteNumberIsTakenAsAValue)
{
    struct Case
    {
        const char* what;
        const char* mixAttributes;
        std::optional<float> mix; // empty: the default
    };
    // What follows a number is ignored, so "40 %" gives 40. With a doubled attribute the first
    // decides: 40 then nan gives 40, nan then 40 gives the default.
    const Case cases[] {
        { "a plain number", "value=\"40\"", 40.0f },
        { "spaces around it", "value=\" 40 \"", 40.0f },
        { "a unit after it", "value=\"40 %\"", 40.0f },
        { "the first of two values", "value=\"40\" value=\"nan\"", 40.0f },
        { "nan", "value=\"nan\"", {} },
        { "inf", "value=\"inf\"", {} },
        { "-inf", "value=\"-inf\"", {} },
        { "a word", "value=\"loud\"", {} },
        { "beyond double's range", "value=\"1e400\"", {} },
        { "an exponent past an int", "value=\"1e3937095516\"", {} },
        { "a long mantissa and exponent", "value=\"000000000000000000000000000000001e39370955161\"", {} },
        { "nan twice", "value=\"nan\" value=\"nan\"", {} },
        { "nan before a number", "value=\"nan\" value=\"40\"", {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        QuellarRoomAudioProcessor processor;
        // The width after it shows that a refused mix value does not stop the rest of the state
        // from being applied.
        restore (processor, wrap (juce::String ("<PARAMS><PARAM id=\"mix\" ") + c.mixAttributes
                                  + "/><PARAM id=\"width\" value=\"20\"/></PARAMS>"));
        EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue ("mix")->load(), c.mix.value_or (100.0f));
        EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue ("width")->load(), 20.0f);

        // Playing noise through the restored state shows that no value without a finite meaning
        // got as far as the audio.
        processor.prepareToPlay (48000.0, 256);
        auto block = makeNoise (256);
        processInBlocks (processor, block, 256);
        EXPECT_TRUE (allFiniteAndWithin (block, 10.0f));
    }
}

TEST (State, ForeignElementsSurviveTheNextSave)
{
    QuellarRoomAudioProcessor processor;
    restore (processor, wrap ("<PARAMS><PARAM id=\"mix\" value=\"40\"/><EXTRA note=\"kept\"/></PARAMS>"));
    const auto block = saved (processor);
    const juce::String text (juce::CharPointer_UTF8 (static_cast<const char*> (block.getData()) + 8), block.getSize() - 9);
    EXPECT_TRUE (text.contains ("<EXTRA note=\"kept\"/>"));
}
