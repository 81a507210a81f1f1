# cmake -DCPACK=... -DPYTHON=... -DCONFIG=CPackConfig.cmake -DWORK=dir -DSOURCE=repo
#       -DEXE=glimwax.exe -DTEXTS=package-text -DPACKAGE=expected-name -DARCH=win32|win64
#       -P package_test.cmake
#
# Packs the build tree twice, a second apart and into two folders, with one
# SOURCE_DATE_EPOCH; checks that each makes one ZIP, named PACKAGE after the project
# version and commit, that it holds what the build made, and that the two are the same
# bytes.

# An even number of seconds: ZIP entries keep time in steps of two.
set(epoch 1766000000)
foreach(run 1 2)
    set(out ${WORK}/package-${run})
    file(REMOVE_RECURSE ${out})
    if(run EQUAL 2)
        execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 1.1)
    endif()
    execute_process(
        COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${epoch} TZ=UTC
            ${CPACK} --config ${CONFIG} -B ${out}
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "cpack failed (${result}):\n${output}")
    endif()
    file(GLOB made RELATIVE ${out} ${out}/*.zip)
    if(NOT made STREQUAL "${PACKAGE}.zip")
        message(FATAL_ERROR "cpack made \"${made}\", not ${PACKAGE}.zip")
    endif()
    execute_process(
        COMMAND ${PYTHON} ${SOURCE}/tests/release/check_package.py ${out}/${PACKAGE}.zip
            --exe ${EXE} --texts ${TEXTS} --source ${SOURCE} --arch ${ARCH} --epoch ${epoch}
        RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "package ${run} is not what the build made")
    endif()
    file(SHA256 ${out}/${PACKAGE}.zip sum${run})
endforeach()
if(NOT sum1 STREQUAL sum2)
    message(FATAL_ERROR "two packings of one build differ: ${sum1} and ${sum2}")
endif()
message(STATUS "${PACKAGE}.zip packed twice to the same bytes, sha256 ${sum1}")
