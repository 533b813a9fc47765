# Checks the naming rules of docs/naming.md that a machine can tell, over the tree at RAIZ:
# - a test suite's name (first argument of TEST, TEST_F, TEST_P in tests/**/test_*.cpp) ends in
#   neither "Test" nor "Teste" (that suffix marks the tests' own helpers: doubles, fixtures' bases);
# - a test case's name is one PascalCase word with none of the Portuguese words that give away a
#   sentence written in Portuguese (the system's own words, nouns and verbs, stay allowed);
# - event handlers (`<control>Click`, `DblClick`, `Exit`, `Change`, `Timer`) are declared only in the
#   window's folder src/shell/gui, but for the exchange timer's own handler.
#
#   cmake -DRAIZ=<project root> -P VerificaNomes.cmake
cmake_minimum_required(VERSION 3.25)

# Whole words of a Portuguese sentence that no English one uses.
set(palavras_portuguesas Com Sem Nao Quando Deve Devem Para Pela Pelo Pelos Pelas Uma Dos Das Aos
    Sao Ainda Depois Antes Mesmo Mesmos Ou Que Se Na Nas Nos Da Ao Ate Eh Esta Sua Seu Entre Fica
    Ficam Traz Mantem Continua)
# Handlers that live below the window on purpose: the engine's own timer.
set(manipuladores_do_motor tmStatusSaldoCliTimer)

set(falhas "")

file(GLOB_RECURSE testes RELATIVE "${RAIZ}" "${RAIZ}/tests/*/test_*.cpp")
# The examples of this check's own test are wrong on purpose.
list(FILTER testes EXCLUDE REGEX "^tests/fixtures/")
list(SORT testes)
set(casos 0)
foreach(arquivo IN LISTS testes)
  file(STRINGS "${RAIZ}/${arquivo}" linhas REGEX "^[ \t]*TEST(_F|_P)?[ \t]*\\(")
  foreach(linha IN LISTS linhas)
    if(NOT linha MATCHES "TEST(_F|_P)?[ \t]*\\([ \t]*([A-Za-z0-9_]+)[ \t]*,[ \t]*([A-Za-z0-9_]+)")
      string(APPEND falhas "${arquivo}: ${linha}: a test whose names cannot be read on one line\n")
      continue()
    endif()
    set(suite "${CMAKE_MATCH_2}")
    set(caso "${CMAKE_MATCH_3}")
    math(EXPR casos "${casos} + 1")
    if(suite MATCHES "Tests?e?$")
      string(APPEND falhas "${arquivo}: ${suite}: a suite is named after what it tests, with no Test or Teste\n")
    endif()
    if(NOT caso MATCHES "^[A-Z][A-Za-z0-9]*$")
      string(APPEND falhas "${arquivo}: ${suite}.${caso}: a test case is one PascalCase English sentence\n")
      continue()
    endif()
    string(REGEX MATCHALL "[A-Z][a-z0-9]*" palavras "${caso}")
    foreach(palavra IN LISTS palavras)
      if(palavra IN_LIST palavras_portuguesas)
        string(APPEND falhas "${arquivo}: ${suite}.${caso}: \"${palavra}\": a test case is an English sentence\n")
        break()
      endif()
    endforeach()
  endforeach()
endforeach()

file(GLOB_RECURSE cabecalhos RELATIVE "${RAIZ}" "${RAIZ}/src/*.h")
list(SORT cabecalhos)
foreach(arquivo IN LISTS cabecalhos)
  if(arquivo MATCHES "^src/shell/gui/")
    continue()
  endif()
  set(declaracao "void[ \t]+([A-Za-z][A-Za-z0-9]*(Click|Exit|Change|Timer))[ \t]*\\(")
  file(STRINGS "${RAIZ}/${arquivo}" linhas REGEX "${declaracao}")
  foreach(linha IN LISTS linhas)
    string(REGEX MATCH "${declaracao}" achado "${linha}")
    set(nome "${CMAKE_MATCH_1}")
    if(nome IN_LIST manipuladores_do_motor)
      continue()
    endif()
    string(APPEND falhas "${arquivo}: ${nome}: an event handler belongs to the window (src/shell/gui)\n")
  endforeach()
endforeach()

if(casos EQUAL 0)
  message(FATAL_ERROR "no test cases under ${RAIZ}/tests")
endif()
if(falhas)
  # One line each, as written (a FATAL_ERROR text would be wrapped).
  message(NOTICE "${falhas}")
  message(FATAL_ERROR "Names against docs/naming.md: see above")
endif()
message(STATUS "${casos} test cases and the headers of src/ named by the rules")
