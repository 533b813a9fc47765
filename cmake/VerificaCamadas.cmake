# Checks that every include of the sources under RAIZ (src/) points down the layers or stays in its
# own: a file of a layer may include headers of its own layer and of those before it in CAMADAS
# (comma-separated, lowest first). The build already refuses "<layer>/<File>.h" of a layer that is
# not linked; this check also catches what the include path cannot: relative paths that leave
# their folder, and headers named with angle brackets. Folders that are not layers (the executables
# of src/app) may include any layer.
#
#   cmake -DRAIZ=<src> -DCAMADAS=util,platform,... -P VerificaCamadas.cmake
cmake_minimum_required(VERSION 3.25)

string(REPLACE "," ";" camadas "${CAMADAS}")

# The layer of a path relative to RAIZ: the longest layer that is a folder prefix of it, or "".
function(camada_de caminho resultado)
  set(achada "")
  foreach(camada IN LISTS camadas)
    string(LENGTH "${camada}" n)
    string(LENGTH "${achada}" m)
    if(caminho MATCHES "^${camada}/" AND n GREATER m)
      set(achada "${camada}")
    endif()
  endforeach()
  set(${resultado} "${achada}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE arquivos RELATIVE "${RAIZ}" "${RAIZ}/*.h" "${RAIZ}/*.cpp")
list(SORT arquivos)
set(falhas "")
foreach(arquivo IN LISTS arquivos)
  camada_de("${arquivo}" camada)
  if(camada STREQUAL "")
    continue()
  endif()
  list(FIND camadas "${camada}" nivel)
  file(STRINGS "${RAIZ}/${arquivo}" linhas REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  foreach(linha IN LISTS linhas)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]*)[\">].*$" "\\1" incluido "${linha}")
    if(incluido MATCHES "(^|/)\\.\\.(/|$)")
      string(APPEND falhas "${arquivo}: ${incluido}: a relative path out of the folder\n")
      continue()
    endif()
    camada_de("${incluido}" outra)
    if(outra STREQUAL "")
      # A system or Qt header, or a sibling named without its folder.
      continue()
    endif()
    list(FIND camadas "${outra}" nivelOutra)
    if(nivelOutra GREATER nivel)
      string(APPEND falhas "${arquivo}: ${incluido}: ${camada} may not include ${outra}, a layer above it\n")
    endif()
  endforeach()
endforeach()

list(LENGTH arquivos quantos)
if(quantos EQUAL 0)
  message(FATAL_ERROR "no sources under ${RAIZ}")
endif()
if(falhas)
  message(FATAL_ERROR "Includes against the layer order (${CAMADAS}):\n${falhas}")
endif()
message(STATUS "${quantos} files, every include down the layers")
