# The console companion under Wine, as a script starts it: bad arguments, and a short run
# with its log, JSON, page and OCP stream. Called by CTest with CLI (the executable),
# EMULATOR, WORK (a folder of its own) and OCP_CHECKER (the stream's schema checker).

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

function(companion)
  execute_process(COMMAND ${EMULATOR} ${CLI} ${ARGN} WORKING_DIRECTORY ${WORK}
                  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(code "${code}" PARENT_SCOPE)
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()

# Fails the test with `message` unless the condition in the remaining arguments holds.
function(expect message)
  if(NOT (${ARGN}))
    message(FATAL_ERROR "${message}\nexit code: ${code}\nstdout: ${out}\nstderr: ${err}")
  endif()
endfunction()

# Each refused with 2 and a message naming the option, before anything starts.
foreach(bad "--memory;8" "--method;fast" "--threads;0" "--priority;idle" "--time-limit;90"
            "--cycles;x" "--errors-limit" "--verbose")
  companion(--log refused.log --memory 16 --cycles 1 ${bad})
  list(GET bad 0 option)
  string(FIND "${err}" "${option}" named)
  expect("${bad}: not refused with 2" code EQUAL 2)
  expect("${bad}: the message does not name ${option}" NOT named EQUAL -1)
  expect("${bad}: the run started" NOT EXISTS ${WORK}/refused.log)
endforeach()

companion(--memory 16 --cycles 1 --json missing/result.json)
string(FIND "${err}" "in 'missing': " why)
expect("a JSON file that cannot be created is not refused with 4, naming the folder"
       code EQUAL 4 AND NOT why EQUAL -1)
companion(--memory 16 --cycles 1 --json ${WORK})
expect("a folder as the JSON file is not refused with 4" code EQUAL 4)

# Links and a left-over file at the name the JSON's checkpoints once went through: the
# run writes through none of them, and leaves them as they were.
set(precious "precious\n")
set(leftOver "left over\n")
file(WRITE ${WORK}/victim.txt "${precious}")
file(MAKE_DIRECTORY ${WORK}/victims)
foreach(planted "victim.txt" "nowhere" "victims" "")
  file(REMOVE ${WORK}/linked.json.tmp)
  if(planted STREQUAL "")
    file(WRITE ${WORK}/linked.json.tmp "${leftOver}")
  else()
    file(CREATE_LINK ${planted} ${WORK}/linked.json.tmp SYMBOLIC)
  endif()
  companion(--memory 16 --cycles 1 --threads 1 --json linked.json)
  file(READ ${WORK}/victim.txt victim)
  file(GLOB victims ${WORK}/victims/*)
  list(LENGTH victims victims)
  file(READ ${WORK}/linked.json json)
  string(JSON state GET "${json}" state)
  expect("'${planted}' at the old checkpoint name: the run did not pass" code EQUAL 0)
  expect("'${planted}' at the old checkpoint name: written through"
         victim STREQUAL precious AND victims EQUAL 0 AND NOT EXISTS ${WORK}/nowhere
         AND state STREQUAL "finished")
  if(planted STREQUAL "")
    file(READ ${WORK}/linked.json.tmp left)
    expect("the left-over file was changed" left STREQUAL leftOver)
  else()
    expect("the link was changed" IS_SYMLINK ${WORK}/linked.json.tmp)
  endif()
endforeach()
file(GLOB fresh ${WORK}/linked.json.*.tmp)
list(LENGTH fresh left)
expect("checkpoint files left over: ${fresh}" left EQUAL 0)

# The JSON written over the log, named as Windows allows.
companion(--memory 16 --cycles 1 --log same.log --json .\\same.log)
string(FIND "${err}" "--log and --json" named)
expect("the log and the JSON in one file are not refused with 2" code EQUAL 2 AND NOT named EQUAL -1)
expect("the run started" NOT EXISTS ${WORK}/same.log)
companion(--memory 16 --cycles 1 --json same.json --html .\\same.json)
string(FIND "${err}" "--json and --html" named)
expect("the JSON and the page in one file are not refused with 2" code EQUAL 2 AND NOT named EQUAL -1)

# A short run: no error, the panel's log, and the JSON with its figures.
companion(--memory 16 --cycles 2 --threads 1 --log run.log --json - --html run.html --ocp run.ocp)
expect("the short run did not pass" code EQUAL 0)
# Its OCP stream, valid line by line, with the modules of Wine's SMBIOS table (none).
execute_process(COMMAND python3 ${OCP_CHECKER} ${WORK}/run.ocp RESULT_VARIABLE valid
                OUTPUT_VARIABLE faults ERROR_VARIABLE faults)
expect("the OCP stream is not valid: ${faults}" valid EQUAL 0)
string(JSON moduleSource GET "${out}" moduleSource)
expect("Wine's SMBIOS table is not read" moduleSource STREQUAL "smbios")
file(READ ${WORK}/run.html page)
string(FIND "${page}" "Pass: no errors in " pass)
expect("the page shows no clean pass" NOT pass EQUAL -1)
# CMake reads text without its carriage returns: they are counted among the bytes.
file(READ ${WORK}/run.log bytes HEX)
string(REGEX MATCHALL "[0-9a-f][0-9a-f]" bytes "${bytes}")
list(FILTER bytes INCLUDE REGEX "^0[ad]$")
list(JOIN bytes " " bytes)
expect("the log's lines do not end in CR LF" bytes STREQUAL "0d 0a 0d 0a 0d 0a")
file(READ ${WORK}/run.log log)
set(clock "[0-9][0-9]:[0-9][0-9]:[0-9][0-9]")
set(logged "^Started ${clock}\nmemory: 16 of [0-9]+ Mb, method: 0, priority: normal, work threads: 1, errstop: 0, hrsstop: 0\nFinished ${clock} [(]reason: cycles limit was exceeded[)]\n$")
expect("the log is not in the panel's format: ${log}" log MATCHES "${logged}")
string(JSON cycles GET "${out}" cycles)
string(JSON errors GET "${out}" errorsFound)
string(JSON started GET "${out}" workersStarted)
string(JSON reason GET "${out}" stopReason)
string(JSON mask GET "${out}" failMask)
string(JSON records LENGTH "${out}" errors)
expect("fewer cycles than asked for" cycles GREATER_EQUAL 2)
expect("the JSON is not the run's"
       errors EQUAL 0 AND started EQUAL 1 AND records EQUAL 0 AND reason STREQUAL
       "cycles limit was exceeded" AND mask STREQUAL "0000000000000000")
string(FIND "${err}" "Test stopped (cycles limit was exceeded)" summary)
expect("no summary" NOT summary EQUAL -1)
# Wine gives no large pages: asked for, refused, and the whole share tested on normal
# pages, which the JSON and a note say.
string(JSON largeMb GET "${out}" largePagesMb)
string(JSON lockedMb GET "${out}" lockedMb)
string(JSON checked GET "${out}" checkedPercent)
math(EXPR wholeShare "${cycles} * 10")
expect("large pages where Wine gives none" largeMb EQUAL 0 AND lockedMb EQUAL 0)
expect("not the whole share tested" checked EQUAL wholeShare)
string(FIND "${err}" "No large pages could be had" note)
expect("no note that large pages could not be had" NOT note EQUAL -1)
# Wine keeps no System event log: no source of the system's own reports, a note why, and
# the exit code as without them.
string(JSON hardwareSource GET "${out}" hardwareErrors source)
string(JSON hardwareNote GET "${out}" hardwareErrors note)
expect("a source of hardware errors under Wine" hardwareSource STREQUAL "none")
expect("no note why no hardware errors can be read" hardwareNote MATCHES "event log")
string(FIND "${err}" "System reports: none can be read (" reportsLine)
expect("no line of the system's reports" NOT reportsLine EQUAL -1)
