# The JUCE settings every build of ours compiles JUCE with, the web build's included.
set (quellar_juce_definitions
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_USE_OGGVORBIS=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_REPORT_APP_USAGE=0
    # JUCE's own flushing of small filter states at the end of each block (in the warmth stage's
    # oversampler) would make the output depend on where the host splits the audio.
    JUCE_DSP_ENABLE_SNAP_TO_ZERO=0
    JUCE_MODAL_LOOPS_PERMITTED=1 # lets tests and tools run the message loop in-process
    JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)
