# The Turtle generator on preset files it must refuse or escape, as a table.
#   cmake -DGENERATOR=... -DWORK=... -P bundle_turtle_generator_test.cmake
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
file(WRITE "${WORK}/wide.ini" "[Wide]\nDryOut=90\nExVol=70\nDelay=12\n")
file(WRITE "${WORK}/other/wide.xml" "<Preset><DryOut Value=\"90\"/><ExVol Value=\"70\"/><Delay Value=\"-12\"/></Preset>\n")
file(WRITE "${WORK}/same/WIDE.xml" "<Preset><DryOut Value=\"90\"/><ExVol Value=\"70\"/><Delay Value=\"12\"/></Preset>\n")
file(WRITE "${WORK}/loud.ini" "[Loud]\nDryOut=150\n")
file(WRITE "${WORK}/far.ini" "[Far]\nDelay=-251\n")
file(WRITE "${WORK}/odd.ini" "[Mix \"B\" \\ C]\nDelay=-3\n")
file(WRITE "${WORK}/notes.txt" "[Wide]\n")

# files | expected status | what the message or presets.ttl must hold
set(cases
    "wide.ini other/wide.xml|1|differs from the one named so before"
    "wide.ini same/WIDE.xml|0|rdfs:label \"Wide\""
    "loud.ini|1|DryOut 150 lies outside 0 to 100"
    "far.ini|1|Delay -251 lies outside -250 to 250"
    "odd.ini|0|rdfs:label \"Mix \\\\\"B\\\\\" \\\\\\\\ C\".*#preset-mix-b-c>"
    "notes.txt|1|a preset file ends in .ini or .xml"
    "missing.ini|1|missing.ini")
foreach(case IN LISTS cases)
    string(REPLACE "|" ";" fields "${case}")
    list(GET fields 0 files)
    list(GET fields 1 expected)
    list(GET fields 2 pattern)
    separate_arguments(files)
    set(paths "")
    foreach(f IN LISTS files)
        list(APPEND paths "${WORK}/${f}")
    endforeach()
    file(REMOVE_RECURSE "${WORK}/bundle")
    file(MAKE_DIRECTORY "${WORK}/bundle")
    execute_process(COMMAND "${GENERATOR}" "${WORK}/bundle" sorvanta.so 0 3 1.0.3 ${paths}
        RESULT_VARIABLE status ERROR_VARIABLE err)
    if(NOT status EQUAL expected)
        message(FATAL_ERROR "${files}: status ${status}, not ${expected}:\n${err}")
    endif()
    if(expected EQUAL 0)
        file(READ "${WORK}/bundle/presets.ttl" text)
        file(READ "${WORK}/bundle/manifest.ttl" manifest)
        string(APPEND text "${manifest}")
    else()
        set(text "${err}")
    endif()
    if(NOT text MATCHES "${pattern}")
        message(FATAL_ERROR "${files}: no match for ${pattern} in:\n${text}")
    endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")
