# cmake -DCMARK=<cmark-gfm> -DIN=<guide.md> -DOUT=<guide.html> -DTITLE=<title> -P GuideHtml.cmake
# Wraps the Markdown guide, converted by cmark-gfm, into a whole HTML page.
execute_process(COMMAND ${CMARK} --extension table --to html ${IN}
                OUTPUT_VARIABLE body RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmark-gfm failed on ${IN}")
endif()
file(WRITE ${OUT} "<!DOCTYPE html>
<html lang=\"ru\">
<head>
<meta charset=\"utf-8\">
<title>${TITLE}</title>
<style>
body { font-family: 'Liberation Sans', 'DejaVu Sans', sans-serif; max-width: 50em; margin: 2em auto; padding: 0 1em; line-height: 1.45; }
code { font-family: 'Liberation Mono', 'DejaVu Sans Mono', monospace; }
table { border-collapse: collapse; } td, th { border: 1px solid #999; padding: 0.2em 0.6em; }
</style>
</head>
<body>
${body}</body>
</html>
")
