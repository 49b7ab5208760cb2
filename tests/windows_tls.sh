#!/bin/sh
# Runs the Windows tests of HTTPS (the WindowsTls group) against the TLS fake built for this machine:
#   windows_tls.sh FAKE_SERVICE EMULATOR... TRACKING_TESTS.EXE
# The fake prints its host on its first line, then answers as 快递100 until it is stopped.
set -eu
fake=$1
shift
if [ ! -x "$fake" ]; then
  echo "no TLS fake at '$fake': build the tests' fake_service for this machine and point YJX_HOST_FAKE_SERVICE at it" >&2
  exit 1
fi
out=$(mktemp -d)
"$fake" kuaidi100 >"$out/host" 2>"$out/errors" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$out"' EXIT
# Its host, once the first line is whole; a fake that ends first has said why on its error output.
tries=0
until grep -q '^127\.0\.0\.1:[0-9]*$' "$out/host" 2>/dev/null; do
  if ! kill -0 "$pid" 2>/dev/null || [ "$tries" -ge 300 ]; then
    echo "the TLS fake did not start:" >&2
    cat "$out/errors" >&2
    exit 1
  fi
  tries=$((tries + 1))
  sleep 0.1
done
YJX_WINDOWS_TLS_HOST=$(head -n 1 "$out/host")
export YJX_WINDOWS_TLS_HOST
echo "the TLS fake answers at $YJX_WINDOWS_TLS_HOST"
# gtest exits 0 when every test skipped; none here may have skipped for want of the fake.
status=0
"$@" --gtest_filter='WindowsTls.*' >"$out/log" 2>&1 || status=$?
cat "$out/log"
if [ "$status" -eq 0 ] && grep -q 'no TLS fake to ask' "$out/log"; then
  echo "the WindowsTls tests did not see the fake's host" >&2
  status=1
fi
if [ "$status" -eq 0 ] && ! grep -q '^\[  PASSED  \] [1-9]' "$out/log"; then
  echo "no WindowsTls test ran" >&2
  status=1
fi
exit "$status"
