# Run after JUCE's helper has written the LV2 bundle's Turtle files:
#   cmake -D BUNDLE=<bundle folder> -D LV2_URI=<plug-in URI> -P TidyLv2Turtle.cmake
# JUCE 8.0.9 writes a few statements that LV2's schemas reject (lv2_validate) or that hosts read
# wrongly; each is put right here. A file that no longer holds what is expected stops the build, so
# a newer JUCE's output is looked at again rather than edited blindly.

function (replace_in file pattern replacement)
    file (READ "${BUNDLE}/${file}" text)
    string (REGEX MATCH "${pattern}" found "${text}")
    if (found STREQUAL "")
        message (FATAL_ERROR "${BUNDLE}/${file}: nothing matches '${pattern}'")
    endif()
    string (REGEX REPLACE "${pattern}" "${replacement}" text "${text}")
    file (WRITE "${BUNDLE}/${file}" "${text}")
endfunction()

# The maintainer and release are a doap:Project's properties: the plug-in is one.
replace_in (dsp.ttl "\n\ta lv2:Plugin ;" "\n\ta lv2:Plugin , doap:Project ;")
# An e-mail address is a mailto: URI; bare, hosts read it as a file beside the bundle.
replace_in (dsp.ttl "foaf:mbox <([^:>]+@[^>]+)>" "foaf:mbox <mailto:\\1>")
# Port properties belong to ports; the room's scale points still name its items.
replace_in (dsp.ttl "\n\tlv2:portProperty lv2:enumeration ;" "")
# ui:noUserResize is a feature and opts:interface extension data; each stays listed as what it is.
replace_in (ui.ttl "opts:interface ,\n\t\tui:noUserResize ,\n" "opts:interface ,\n")
replace_in (ui.ttl "ui:noUserResize ,\n\t\topts:interface ,\n" "ui:noUserResize ,\n")

# The key JUCE's one default preset stores its program under, defined so hosts know it.
file (APPEND "${BUNDLE}/manifest.ttl" "
<${LV2_URI}:Program>
\ta <http://www.w3.org/1999/02/22-rdf-syntax-ns#Property> ;
\trdfs:label \"Program\" ;
\trdfs:range xsd:int .
")
