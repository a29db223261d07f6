#!/bin/sh
# Compiler launcher of the g++ check objects (client_layer_tests under
# ThreadSanitizer): runs the compile command it is given (itself through the
# compiler cache) with -fsyntax-only, so the test file is parsed, its
# templates instantiated and every warning given without code being made, and
# leaves an empty object file behind for the build tool.
out=
prev=
for arg in "$@"; do
  [ "$prev" = "-o" ] && out=$arg
  prev=$arg
done
"$@" -fsyntax-only || exit $?
[ -n "$out" ] && : >"$out"
exit 0
