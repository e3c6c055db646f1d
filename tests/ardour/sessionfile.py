"""The test file, WAV reading and writing, and the region that goes into an Ardour 7 session file.

Ardour 7.3's Lua session has no call that imports a file, so the region is written the way
Ardour's own import leaves it: one mono float WAV per channel in interchange/NAME/audiofiles,
a Source for each, a whole-file Region and a Region in the track's playlist.
"""

import array
import struct
import sys
import xml.etree.ElementTree as ET

RATE = 48000
SUPERCLOCK_PER_SECOND = 282240000  # Ardour 7's time unit: positions are "a" + superclock ticks


def test_signal(seconds, bursts):
    """Stereo noise bursts at the given (start, length) seconds, silence elsewhere; the same every run."""
    frames = int(seconds * RATE)
    left, right = array.array("f", bytes(4 * frames)), array.array("f", bytes(4 * frames))
    state = 12345
    for start, length in bursts:
        first, count = int(start * RATE), int(length * RATE)
        for i in range(count):
            envelope = 0.5 * (1.0 - i / count)
            for channel in (left, right):
                state = (state * 1103515245 + 12345) & 0x7FFFFFFF
                channel[first + i] = envelope * (state / 0x3FFFFFFF - 1.0)
    return [left, right]


def write_wav(path, channels):
    """32-bit float WAV (format 3) of equally long channels."""
    frames = len(channels[0])
    interleaved = array.array("f", bytes(4 * frames * len(channels)))
    for c, samples in enumerate(channels):
        interleaved[c::len(channels)] = samples
    if sys.byteorder != "little":
        interleaved.byteswap()
    data = interleaved.tobytes()
    fmt = struct.pack("<HHIIHH", 3, len(channels), RATE, RATE * 4 * len(channels), 4 * len(channels), 32)
    with open(path, "wb") as out:
        out.write(b"RIFF" + struct.pack("<I", 4 + 8 + len(fmt) + 8 + len(data)) + b"WAVE")
        out.write(b"fmt " + struct.pack("<I", len(fmt)) + fmt)
        out.write(b"data" + struct.pack("<I", len(data)) + data)


def read_wav(path):
    """(rate, channels) of a float WAV, as Ardour's exporter and quellar-render --float write them."""
    with open(path, "rb") as f:
        blob = f.read()
    if blob[:4] != b"RIFF" or blob[8:12] != b"WAVE":
        raise ValueError(path + ": not a WAV file")
    pos, fmt, data = 12, None, None
    while pos + 8 <= len(blob):
        kind, size = blob[pos:pos + 4], struct.unpack("<I", blob[pos + 4:pos + 8])[0]
        body = blob[pos + 8:pos + 8 + size]
        if kind == b"fmt ":
            fmt = struct.unpack("<HHIIHH", body[:16])
            if fmt[0] == 0xFFFE:  # WAVE_FORMAT_EXTENSIBLE: the sub-format's first two bytes
                fmt = (struct.unpack("<H", body[24:26])[0],) + fmt[1:]
        elif kind == b"data":
            data = body
        pos += 8 + size + (size & 1)
    if fmt is None or data is None or fmt[0] != 3 or fmt[5] != 32:
        raise ValueError(path + ": not a 32-bit float WAV")
    samples = array.array("f", data)
    if sys.byteorder != "little":
        samples.byteswap()
    n = fmt[1]
    return fmt[2], [samples[c::n] for c in range(n)]


def add_region(session_file, audio_dir, name, channels, session_frames):
    """Puts the test signal into the session: the files, their Sources, a Region at 0 in the
    playlist of the track named Room, and a session range of session_frames from 0 (what
    Ardour's exporter exports: the region and its tail)."""
    tree = ET.parse(session_file)
    root = tree.getroot()
    next_id = int(root.get("id-counter"))

    def new_id():
        nonlocal next_id
        next_id += 1
        return str(next_id)

    sources = []
    for suffix, samples in zip(("L", "R"), channels):
        file_name = "%s%%%s.wav" % (name, suffix)
        write_wav(audio_dir + "/" + file_name, [samples])
        source = ET.SubElement(root.find("Sources"), "Source", {
            "name": file_name, "type": "audio", "flags": "", "id": new_id(), "natural-position": "a0",
            "captured-for": "", "channel": "0", "origin": "", "gain": "1"})
        sources.append(source.get("id"))

    length = "a%d@a0" % (len(channels[0]) * (SUPERCLOCK_PER_SECOND // RATE))

    def region(whole_file):
        attributes = {
            "name": name, "muted": "0", "opaque": "1", "locked": "0", "video-locked": "0", "automatic": "0",
            "whole-file": "1" if whole_file else "0", "import": "0", "external": "0", "sync-marked": "0",
            "left-of-split": "0", "right-of-split": "0", "hidden": "0", "position-locked": "0",
            "valid-transients": "0", "start": "a0", "length": length, "sync-position": "a0",
            "ancestral-start": "a0", "ancestral-length": "a0@a0", "stretch": "1", "shift": "1",
            "layering-index": "0", "tags": "", "contents": "0", "envelope-active": "0",
            "default-fade-in": "0", "default-fade-out": "0", "fade-in-active": "0", "fade-out-active": "0",
            "scale-amplitude": "1", "id": new_id(), "type": "audio", "first-edit": "nothing", "channels": "2"}
        for i, source in enumerate(sources):
            attributes["source-%d" % i] = source
            attributes["master-source-%d" % i] = source
        return attributes

    ET.SubElement(root.find("Regions"), "Region", region(True))
    track = next(r for r in root.iter("Route") if r.get("name") == "Room")
    playlist = next(p for p in root.iter("Playlist") if p.get("id") == track.get("audio-playlist"))
    ET.SubElement(playlist, "Region", region(False))
    locations = root.find("Locations")
    for old in [l for l in locations if "IsSessionRange" in l.get("flags", "")]:
        locations.remove(old)
    ET.SubElement(locations, "Location", {
        "id": new_id(), "name": "session", "start": "a0",
        "end": "a%d" % (session_frames * (SUPERCLOCK_PER_SECOND // RATE)), "flags": "IsSessionRange",
        "locked": "0", "timestamp": "0", "cue": "0"})
    root.set("id-counter", str(next_id + 1))
    tree.write(session_file, encoding="UTF-8", xml_declaration=True)


def decode_juce_base64(text):
    """The bytes of JUCE's MemoryBlock::toBase64Encoding ("SIZE." then 6 bits per character, low
    bits first): the JUCE LV2 wrapper stores the plug-in's state this way."""
    size, _, body = text.partition(".")
    alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
    out, bit = bytearray(int(size)), 0
    for ch in body:
        value = alphabet.index(ch)
        for b in range(6):
            if (value >> b) & 1 and (bit + b) >> 3 < len(out):
                out[(bit + b) >> 3] |= 1 << ((bit + b) & 7)
        bit += 6
    return bytes(out)
