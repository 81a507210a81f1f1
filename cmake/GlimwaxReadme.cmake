# glimwax_user_readme(SOURCE src FILE file TITLE title PART part ROWS owner NAME name):
# the README.txt of one package, for the person who downloads it, made from the parts of
# src (README.md) between the lines "<!-- PART -->" and "<!-- /PART -->", so that one
# change to the README reaches every package. PART is the package's own mark (win32,
# win64, web); a part for more than one package names each in its lines:
# "<!-- win32 win64 web -->". A table row whose first cell ends in "*(WORD)*" belongs to
# one program alone: kept, without the mark, where WORD is ROWS (Windows, page), left out
# elsewhere. "NAME.zip" becomes the package's own file name, NAME the package's name. The
# Markdown becomes plain text that Notepad shows as it is: headings underlined, tables as
# indented rows wrapped at 80 columns, no backticks, links as their text, pictures left
# out; CRLF line ends.

set(glimwax_readme_width 80)

# CMake lists split at ";" and do not split inside "[...]": those three stand in for
# them until the end.
set(glimwax_semicolon "<glimwax-semicolon>")
set(glimwax_open "<glimwax-open>")
set(glimwax_close "<glimwax-close>")

# Appends WORDS (a list) to LINES, wrapped at the width, the first line starting with
# FIRST and the others with as many spaces.
function(glimwax_wrap lines_var first words)
    set(lines "${${lines_var}}")
    string(LENGTH "${first}" indent_length)
    string(REPEAT " " ${indent_length} indent)
    set(line "${first}")
    set(empty YES)
    foreach(word IN LISTS words)
        string(REPLACE "${glimwax_semicolon}" ";" probe "${line} ${word}")
        string(LENGTH "${probe}" length)
        if(empty)
            string(APPEND line "${word}")
            set(empty NO)
        elseif(length GREATER glimwax_readme_width)
            list(APPEND lines "${line}")
            set(line "${indent}${word}")
        else()
            string(APPEND line " ${word}")
        endif()
    endforeach()
    list(APPEND lines "${line}")
    set(${lines_var} "${lines}" PARENT_SCOPE)
endfunction()

# Within glimwax_user_readme: the table read so far becomes its rows: the header row and
# the rule under it go, every other row is its first cell, padded, and the rest wrapped
# beside it.
macro(glimwax_readme_flush_table)
    if(rows)
        list(REMOVE_AT rows 0 1)
        set(width 0)
        foreach(row IN LISTS rows)
            string(REGEX MATCH "^\\| *([^|]*[^| ]) *\\|" cell "${row}")
            string(LENGTH "${CMAKE_MATCH_1}" length)
            if(length GREATER width)
                set(width ${length})
            endif()
        endforeach()
        foreach(row IN LISTS rows)
            string(REGEX MATCH "^\\| *([^|]*[^| ]) *\\| *(.*[^| ]) *\\|$" cell "${row}")
            set(term "${CMAKE_MATCH_1}")
            string(REPLACE " " ";" words "${CMAKE_MATCH_2}")
            string(LENGTH "${term}" length)
            math(EXPR pad "${width} - ${length} + 3")
            string(REPEAT " " ${pad} spaces)
            glimwax_wrap(lines "  ${term}${spaces}" "${words}")
        endforeach()
        set(rows "")
    endif()
endmacro()

# Within glimwax_user_readme: the table or the paragraph read so far, written out.
macro(glimwax_readme_flush)
    glimwax_readme_flush_table()
    if(paragraph)
        glimwax_wrap(lines "" "${paragraph}")
        set(paragraph "")
    endif()
endmacro()

function(glimwax_user_readme)
    cmake_parse_arguments(PARSE_ARGV 0 arg "" "SOURCE;FILE;TITLE;PART;ROWS;NAME" "")
    set(mark "${arg_PART}")
    set(title "${arg_TITLE}")
    file(READ ${arg_SOURCE} markdown)
    string(REPLACE "\r\n" "\n" markdown "${markdown}")
    # Inline Markdown: pictures go, links keep their text, code its letters.
    string(REGEX REPLACE "!\\[[^]]*\\]\\([^)]*\\)" "" markdown "${markdown}")
    string(REGEX REPLACE "\\[([^]]*)\\]\\([^)]*\\)" "\\1" markdown "${markdown}")
    string(REPLACE "`" "" markdown "${markdown}")
    string(REPLACE "**" "" markdown "${markdown}")
    string(REPLACE "NAME.zip" "${arg_NAME}.zip" markdown "${markdown}")
    string(REPLACE ";" "${glimwax_semicolon}" markdown "${markdown}")
    string(REPLACE "[" "${glimwax_open}" markdown "${markdown}")
    string(REPLACE "]" "${glimwax_close}" markdown "${markdown}")
    string(REPLACE "\n" ";" source_lines "${markdown}")

    string(LENGTH "${title}" title_length)
    string(REPEAT "=" ${title_length} rule)
    set(lines "${title}" "${rule}" "")
    set(inside NO)
    set(rows "")  # the rows of the table being read, each a list joined by "|"
    set(paragraph "")  # the words of the paragraph being read
    foreach(line IN LISTS source_lines)
        if(line MATCHES "^<!-- (/?)([^ /][^>]*[^ ]) -->$")
            set(closing "${CMAKE_MATCH_1}")
            string(REPLACE " " ";" marks "${CMAKE_MATCH_2}")
            if(mark IN_LIST marks AND closing)
                glimwax_readme_flush()
                set(inside NO)
                continue()
            elseif(mark IN_LIST marks)
                # Each part is a paragraph of its own.
                list(APPEND lines "")
                set(inside YES)
                continue()
            endif()
        endif()
        if(NOT inside)
            continue()
        endif()
        if(line MATCHES "^\\|")
            # A row for one program alone: kept, unmarked, in that program's package.
            if(line MATCHES "^(\\| *[^|]*[^| ]) +\\*\\(([^)]+)\\)\\* *(\\|.*)$")
                if(NOT CMAKE_MATCH_2 STREQUAL arg_ROWS)
                    continue()
                endif()
                set(line "${CMAKE_MATCH_1} ${CMAKE_MATCH_3}")
            endif()
            list(APPEND rows "${line}")
            continue()
        endif()
        if(line MATCHES "^## (.*)")
            glimwax_readme_flush()
            string(LENGTH "${CMAKE_MATCH_1}" length)
            string(REPEAT "-" ${length} rule)
            list(APPEND lines "${CMAKE_MATCH_1}" "${rule}")
        elseif(line STREQUAL "" OR line MATCHES "^ " OR line MATCHES "^- ")
            # Code and lists keep their lines.
            glimwax_readme_flush()
            list(APPEND lines "${line}")
        else()
            # Prose is wrapped again, since a package's name is longer than NAME.
            glimwax_readme_flush_table()
            string(REPLACE " " ";" words "${line}")
            list(APPEND paragraph ${words})
        endif()
    endforeach()
    glimwax_readme_flush()
    # Runs of empty lines (left where pictures were) become one.
    string(REPLACE ";" "\n" text "${lines}")
    string(REGEX REPLACE "\n\n\n+" "\n\n" text "${text}")
    string(STRIP "${text}" text)
    string(REPLACE "${glimwax_semicolon}" ";" text "${text}")
    string(REPLACE "${glimwax_open}" "[" text "${text}")
    string(REPLACE "${glimwax_close}" "]" text "${text}")
    string(REPLACE "\n" "\r\n" text "${text}\n")
    file(WRITE ${arg_FILE}.new "${text}")
    configure_file(${arg_FILE}.new ${arg_FILE} COPYONLY)
endfunction()
