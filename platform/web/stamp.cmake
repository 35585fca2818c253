# Gives the page its version once both builds are in PAGE_DIR: a digest of
# every file the page serves, written into its index.html (which asks for the
# script and the module by it) and into its service worker (which keeps
# those files, each with its own digest).
#   cmake -DSOURCE_DIR=platform/web -DPAGE_DIR=build/web -P stamp.cmake
set(names index.html loader.js manifest.webmanifest vantoli.js vantoli.wasm vantoli-fast.js vantoli-fast.wasm
    favicon.ico icon-192.png icon-512.png apple-touch-icon.png)
set(all "")
set(entries "")
foreach(name ${names})
  if(name STREQUAL "index.html")
    set(file ${SOURCE_DIR}/index.html)
  else()
    set(file ${PAGE_DIR}/${name})
  endif()
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "The page has no ${name} in ${PAGE_DIR}: build both of its builds first")
  endif()
  file(SHA256 ${file} sum)
  string(APPEND all "${name} ${sum}\n")
  if(NOT name STREQUAL "index.html")
    string(APPEND entries "  '${name}': '${sum}',\n")
  endif()
endforeach()
string(SHA256 version "${all}")
string(SUBSTRING ${version} 0 16 version)

file(READ ${SOURCE_DIR}/index.html page)
string(REPLACE "<html lang=\"en\">" "<html lang=\"en\" data-version=\"${version}\">" page "${page}")
file(WRITE ${PAGE_DIR}/index.html "${page}")
file(SHA256 ${PAGE_DIR}/index.html page_sum)

file(READ ${SOURCE_DIR}/service-worker.js worker)
string(REPLACE "@VERSION@" "${version}" worker "${worker}")
string(REPLACE "@FILES@" "{\n  'index.html': '${page_sum}',\n${entries}}" worker "${worker}")
file(WRITE ${PAGE_DIR}/service-worker.js "${worker}")
message(STATUS "The page's version: ${version}")
