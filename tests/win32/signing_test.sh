#!/usr/bin/env bash
# The Authenticode signing of the Windows program and its packages
# (src/app/windows/signing.cmake and sign.sh), with a throwaway
# certificate authority, code-signing certificate and time-stamping
# authority made here with openssl. No Wine is needed.
#
#   signing_test.sh sign OSSLSIGNCODE SIGN_SH PROGRAM
#       sign.sh on copies of PROGRAM, an unsigned Windows program: the ways
#       of giving the password, the failures and what they leave behind, a
#       time-stamp from a time-stamping server on this machine, and where
#       the password goes
#   signing_test.sh build WORK SOURCE_DIR INITIAL_CACHE GENERATOR
#       the same sources built again in WORK/build, signed: configured with
#       a certificate made in WORK/ca whose password is in the build's
#       environment only, and built (the program and both packages), built
#       again with nothing to do, and linked again, with every command line
#       traced; each file is signed once for each time it is made, and the
#       password is in no log, on no command line and in no file under WORK
#   signing_test.sh verify WORK OSSLSIGNCODE PROGRAM OBJCOPY
#       what that signed build made: the program and the packages verify
#       against the test authority and not against another; the program in
#       each package is the signed one; a byte changed in the program fails
#       its verification; its resources are those of PROGRAM, the program of
#       the unsigned build
#
# `sign` removes everything it makes. `build` leaves WORK for `verify` and
# the signed package's installation test; the test that removes WORK comes
# last (the ctest fixture spc_signed_build).
set -uo pipefail

# shellcheck source=../lib/checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/../lib/checks.sh"
finish() {
  [ "$failures" -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
  echo "passed"
  exit 0
}

readonly product=plenavo
readonly url=https://plenavo.invalid/aide

# A password with a blank and the characters a shell would take for its own.
new_password() { printf 'p w$"%s\\%s' "'" "$(openssl rand -hex 12)"; }

# openssl with a configuration of its own, so that the machine's defaults
# add no extension; a key and a certificate valid for two days.
certificate() {
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -config <(printf '[req]\ndistinguished_name=dn\n[dn]\n') \
    "$@" >/dev/null 2>&1
}

# make_authority DIR: a certificate authority, DIR/ca.crt and DIR/ca.key.
make_authority() {
  certificate -keyout "$1/ca.key" -out "$1/ca.crt" -subj "/O=Essais $product/CN=Autorite d'essai" \
    -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign
}

# make_issued DIR NAME USAGE: a certificate for USAGE (an extended key usage)
# issued by DIR's authority: DIR/NAME.crt, DIR/NAME.key.
make_issued() {
  certificate -keyout "$1/$2.key" -out "$1/$2.crt" -subj "/O=Essais $product/CN=$2" \
    -CA "$1/ca.crt" -CAkey "$1/ca.key" -addext basicConstraints=critical,CA:FALSE \
    -addext keyUsage=critical,digitalSignature -addext "extendedKeyUsage=critical,$3"
}

# make_pkcs12 DIR FILE PASSWORD: a code-signing certificate of DIR's
# authority with its key and the authority's certificate in DIR/FILE,
# protected by PASSWORD (none when empty).
make_pkcs12() {
  make_issued "$1" signer codeSigning &&
    SPC_TEST_PASSWORD=$3 openssl pkcs12 -export -inkey "$1/signer.key" -in "$1/signer.crt" -certfile "$1/ca.crt" \
      -out "$1/$2" -passout env:SPC_TEST_PASSWORD
}

# A string as strace -xx prints it: every byte as \xNN.
strace_hex() { printf '%s' "$1" | od -An -tx1 -v | tr -d ' \n' | sed 's/../\\x&/g'; }

# check_signed FILE CA [WHAT]: FILE carries a signature that verifies against
# the authority CA, made with SHA-256 and naming the product and its web
# address; WHAT says what is expected of its time-stamp: none (the
# default) or verified (against CA as well).
check_signed() {
  local file=$1 ca=$2 what=${3:-none} report
  if ! report=$("$osslsigncode" verify -CAfile "$ca" -TSA-CAfile "$ca" -in "$file" 2>&1); then
    fail "$file does not verify against the test authority"
    echo "$report" >&2
    return
  fi
  grep -qE '^Message digest algorithm *: SHA256' <<<"$report" || fail "$file: its digest is not SHA-256"
  grep -qxF "	Text description: $product" <<<"$report" || fail "$file: the signature does not name $product"
  grep -qxF "	URL description: $url" <<<"$report" || fail "$file: the signature does not name $url"
  grep -qx 'Number of verified signatures: 1' <<<"$report" || fail "$file: not one signature"
  case $what in
    none) grep -qx 'Timestamp is not available' <<<"$report" || fail "$file: time-stamped, though no server was given" ;;
    verified)
      grep -qx 'Timestamp Server Signature verification: ok' <<<"$report" || fail "$file: no verified time-stamp"
      ;;
  esac
}

# ---------------------------------------------------------------- sign.sh

sign_cases() {
  osslsigncode=$1
  local sign_sh=$2 program=$3
  dir=$(mktemp -d)
  tsa_pid=
  trap '[ -z "$tsa_pid" ] || kill "$tsa_pid" 2>/dev/null; wait; rm -rf "$dir"' EXIT
  password=$(new_password)
  make_authority "$dir" && make_pkcs12 "$dir" locked.p12 "$password" && make_pkcs12 "$dir" open.p12 "" ||
    { fail "openssl could not make the test certificates"; finish; }
  # As an editor saves it, with its line end.
  printf '%s\n' "$password" >"$dir/password"
  printf 'not %s\n' "$password" >"$dir/wrong"
  : >"$dir/empty"
  cp "$program" "$dir/unsigned.exe"
  "$osslsigncode" sign -pkcs12 "$dir/open.p12" -h sha256 -in "$dir/unsigned.exe" -out "$dir/signed.exe" >/dev/null ||
    { fail "osslsigncode could not sign the program"; finish; }
  local sign=(bash "$sign_sh" --osslsigncode "$osslsigncode" --name "$product" --url "$url")

  # Each case: the PKCS#12 file; the password file given (none: -); the
  # build's SPC_SIGN_PASSWORD (unset: -); the program signed (unsigned.exe
  # or signed.exe), into another file or in place; and the outcome.
  local name p12 file environment input where outcome
  while IFS='|' read -r name p12 file environment input where outcome; do
    local in="$dir/case.exe" out="$dir/case-signed.exe" status=0
    cp "$dir/$input" "$in"
    [ "$where" = "in place" ] && out=$in
    local args=(--pkcs12 "$dir/$p12")
    [ "$file" = - ] || args+=(--password-file "$dir/$file")
    local run=("${sign[@]}" "${args[@]}" "$in")
    [ "$where" = "in place" ] || run+=("$out")
    case $environment in
      -) env -u SPC_SIGN_PASSWORD "${run[@]}" >"$dir/case.out" 2>&1 || status=$? ;;
      password) SPC_SIGN_PASSWORD=$password "${run[@]}" >"$dir/case.out" 2>&1 || status=$? ;;
      *) SPC_SIGN_PASSWORD=$environment "${run[@]}" >"$dir/case.out" 2>&1 || status=$? ;;
    esac
    [ ! -e "$out.signing" ] || fail "$name: a partly signed file is left"
    if [ "$outcome" = signed ]; then
      [ "$status" = 0 ] || { fail "$name: sign.sh failed"; cat "$dir/case.out" >&2; }
      check_signed "$out" "$dir/ca.crt"
    else
      [ "$status" != 0 ] || fail "$name: sign.sh succeeded"
      [ -s "$dir/case.out" ] || fail "$name: sign.sh said nothing of why it failed"
      [ ! -e "$out" ] || fail "$name: $out is left after the failure"
    fi
    # A program signed into another file is left as it was; one signed in
    # place and not signed is removed, so that the build makes it again.
    if [ "$where" != "in place" ]; then
      cmp -s "$in" "$dir/$input" || fail "$name: the program signed was changed"
    fi
    rm -f "$in" "$out"
  done <<EOF
password file|locked.p12|password|-|unsigned.exe|into a copy|signed
password file, with a wrong password in the environment|locked.p12|password|wrong|unsigned.exe|into a copy|signed
password in the environment|locked.p12|-|password|unsigned.exe|in place|signed
no password for a certificate that has none|open.p12|-|-|unsigned.exe|into a copy|signed
empty password for a certificate that has none|open.p12|-||unsigned.exe|in place|signed
empty password file for a certificate that has none|open.p12|empty|-|unsigned.exe|into a copy|signed
wrong password file|locked.p12|wrong|-|unsigned.exe|into a copy|failed
wrong password in the environment, in place|locked.p12|-|wrong|unsigned.exe|in place|failed
no password for a certificate that has one|locked.p12|-|-|unsigned.exe|into a copy|failed
password file that is not there|locked.p12|absent|password|unsigned.exe|into a copy|failed
program already signed|locked.p12|password|-|signed.exe|into a copy|failed
program already signed, in place|locked.p12|password|-|signed.exe|in place|failed
EOF

  # A time-stamp from a time-stamping authority of the test authority,
  # served on this machine's loopback address by openssl ts, for at most a
  # minute.
  make_issued "$dir" tsa timeStamping || fail "openssl could not make the time-stamping certificate"
  cat >"$dir/tsa.cnf" <<EOF
[tsa]
default_tsa = test_tsa
[test_tsa]
serial = $dir/tsa.serial
signer_cert = $dir/tsa.crt
signer_key = $dir/tsa.key
certs = $dir/ca.crt
signer_digest = sha256
default_policy = 1.3.6.1.4.1.4146.2.3
digests = sha256
ess_cert_id_alg = sha256
EOF
  timeout 60 python3 - "$dir/tsa.cnf" >"$dir/tsa.port" 2>"$dir/tsa.err" <<'EOF' &
import http.server, subprocess, sys
class TimeStamps(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        query = self.rfile.read(int(self.headers["Content-Length"]))
        reply = subprocess.run(["openssl", "ts", "-reply", "-config", sys.argv[1], "-queryfile", "/dev/stdin",
                                "-out", "/dev/stdout"], input=query, capture_output=True)
        self.send_response(200 if reply.returncode == 0 else 500)
        self.send_header("Content-Type", "application/timestamp-reply")
        self.send_header("Content-Length", str(len(reply.stdout)))
        self.end_headers()
        self.wfile.write(reply.stdout)
    def log_message(self, *args):
        pass
server = http.server.HTTPServer(("127.0.0.1", 0), TimeStamps)
print(server.server_address[1], flush=True)
server.serve_forever()
EOF
  tsa_pid=$!
  local i
  for ((i = 0; i < 100; i++)); do
    [ -s "$dir/tsa.port" ] && break
    sleep 0.1
  done
  if [ ! -s "$dir/tsa.port" ]; then
    fail "the time-stamping server did not start"
    cat "$dir/tsa.err" >&2
  elif ! env -u SPC_SIGN_PASSWORD "${sign[@]}" --pkcs12 "$dir/open.p12" --timestamp "http://127.0.0.1:$(cat "$dir/tsa.port")/" \
    "$dir/unsigned.exe" "$dir/stamped.exe" >"$dir/case.out" 2>&1; then
    fail "sign.sh could not sign with a time-stamp"
    cat "$dir/case.out" "$dir/tsa.err" >&2
  else
    check_signed "$dir/stamped.exe" "$dir/ca.crt" verified
  fi

  # Where a password from the environment goes: osslsigncode, replaced by a
  # stand-in that records its arguments, its environment and what it read
  # from the file its -readpass names, gets it in that file alone.
  mkdir "$dir/record"
  cat >"$dir/record/osslsigncode" <<'EOF'
#!/usr/bin/env bash
record=$(dirname "$0")
[ "$1" = sign ] || exit 1  # extract-signature: no signature
printf '%s\n' "$@" >"$record/arguments"
env >"$record/environment"
while [ $# -gt 0 ]; do
  case $1 in
    -readpass) cat "$2" >"$record/password" ;;
    -out) touch "$2" ;;
  esac
  shift
done
EOF
  chmod +x "$dir/record/osslsigncode"
  SPC_SIGN_PASSWORD=$password bash "$sign_sh" --osslsigncode "$dir/record/osslsigncode" --pkcs12 "$dir/locked.p12" \
    --name "$product" --url "$url" --timestamp http://127.0.0.1:9/ "$dir/unsigned.exe" "$dir/recorded.exe" ||
    fail "sign.sh failed with the stand-in osslsigncode"
  [ "$(cat "$dir/record/password" 2>/dev/null)" = "$password" ] ||
    fail "osslsigncode did not read the password from the file its -readpass names"
  ! grep -qF -- "$password" "$dir/record/arguments" || fail "the password is on osslsigncode's command line"
  ! grep -q '^SPC_SIGN_PASSWORD=' "$dir/record/environment" || fail "the password is in osslsigncode's environment"
  local expected
  expected=$(printf '%s\n' sign -pkcs12 "$dir/locked.p12" -h sha256 -n "$product" -i "$url" \
    -ts http://127.0.0.1:9/ -in "$dir/unsigned.exe" -out "$dir/recorded.exe.signing")
  [ "$(sed '/^-readpass$/,+1d' "$dir/record/arguments")" = "$expected" ] || {
    fail "osslsigncode's arguments differ from the expected ones"
    diff <(echo "$expected") "$dir/record/arguments" >&2
  }
  finish
}

# ---------------------------------------------------------------- the signed build

signed_build() {
  local work=$1 source=$2 cache=$3 generator=$4
  rm -rf "$work"
  mkdir -p "$work/ca" "$work/tmp" "$work/first"
  password=$(new_password)
  make_authority "$work/ca" && make_pkcs12 "$work/ca" signer.p12 "$password" ||
    { fail "openssl could not make the test certificates"; finish; }
  # The password in the build's environment only, as a build machine's
  # secret store gives it; temporary files where they can be searched.
  # Every program the configure and the builds start is traced with its
  # command line (strace, execve), its strings in hexadecimal, into
  # WORK/STEP.trace; the output goes to WORK/STEP.log.
  export SPC_SIGN_PASSWORD=$password TMPDIR=$work/tmp
  traced() {
    local step=$1
    shift
    strace -f -qq --seccomp-bpf -e trace=execve -xx -s 65536 -o "$work/$step.trace" "$@" >"$work/$step.log" 2>&1 ||
      { fail "$step failed"; tail -n 40 "$work/$step.log" >&2; finish; }
  }
  local build=(cmake --build "$work/build" --target package spc_test_later_package -j2 --verbose)
  local program=$work/build/spc-launcher.exe
  traced configure cmake -S "$source" -B "$work/build" -G "$generator" -C "$cache" \
    -DSPC_SIGN_PKCS12="$work/ca/signer.p12" -DSPC_SIGN_URL="$url"
  grep -q '^-- Signed build: ' "$work/configure.log" || fail "the configure does not say the build is signed"
  traced build "${build[@]}"
  grep -q 'sign\.sh' "$work/build.log" || fail "the build's log does not show its signing commands"
  mapfile -t made < <(find "$work/build" -name 'spc-launcher*.exe' -o -name 'spc-launcher-*.msi')
  cp "${made[@]}" "$work/first/"
  # Built again, nothing is signed again; linked again, the new program is
  # signed once, and the packages made again from it.
  traced rebuild "${build[@]}"
  local file
  for file in "${made[@]}"; do
    cmp -s "$file" "$work/first/$(basename "$file")" || fail "$file changed in a build with nothing to do"
  done
  rm "$program"
  traced relink "${build[@]}"
  cmp -s "$program" "$work/first/spc-launcher.exe" && fail "the program was not made again"
  unset SPC_SIGN_PASSWORD

  # The program and the two packages signed, each by osslsigncode with the
  # password through -readpass, as the trace shows: the trace saw them.
  local step signings expected
  for step in build:3 rebuild:0 relink:3; do
    expected=${step#*:} step=${step%:*}
    signings=$(grep -F "\"$(strace_hex sign)\"" "$work/$step.trace" | grep -cF "\"$(strace_hex -readpass)\"")
    [ "$signings" = "$expected" ] ||
      fail "$step: expected $expected runs of osslsigncode sign with -readpass in the trace, found $signings"
  done
  ! grep -qF "$(strace_hex "$password")" "$work"/*.trace || fail "the password is on a command line of the build"
  local found
  found=$(grep -rlF -- "$password" "$work")
  [ -z "$found" ] || fail "the password is in files the build leaves or wrote: $found"
  finish
}

# ---------------------------------------------------------------- what it made

verify_signed_build() {
  local work=$1 unsigned_program=$3 objcopy=$4
  osslsigncode=$2
  local build=$work/build ca=$work/ca/ca.crt
  local program=$build/spc-launcher.exe
  mapfile -t packages < <(find "$build" -name 'spc-launcher-*.msi' | sort)
  [ "${#packages[@]}" = 2 ] || fail "expected the package and its later version, found: ${packages[*]:-none}"
  dir=$(mktemp -d -p "$work")
  trap 'rm -rf "$dir"' EXIT

  local file
  for file in "$program" "${packages[@]}"; do
    check_signed "$file" "$ca"
  done
  # Against another authority nothing verifies.
  mkdir "$dir/other"
  make_authority "$dir/other" || fail "openssl could not make another authority"
  for file in "$program" "${packages[@]}"; do
    ! "$osslsigncode" verify -CAfile "$dir/other/ca.crt" -in "$file" >/dev/null 2>&1 ||
      fail "$file verifies against an authority that did not issue its certificate"
  done

  # The program each package installs is the signed program.
  local i=0 inside
  for file in "${packages[@]}"; do
    i=$((i + 1))
    msiextract -C "$dir/package$i" "$file" >/dev/null || fail "msiextract could not read $file"
    inside=$(find "$dir/package$i" -name spc-launcher.exe)
    [ -n "$inside" ] && cmp -s "$inside" "$program" || fail "$file does not hold the signed program"
  done

  # One byte changed anywhere the signature covers, here in the middle of
  # the program, and it no longer verifies.
  cp "$program" "$dir/tampered.exe"
  local at byte
  at=$(($(stat -c %s "$program") / 2))
  byte=$(od -An -tu1 -j "$at" -N 1 "$program" | tr -d ' ')
  printf "\\x$(printf %02x $((byte ^ 0x01)))" | dd of="$dir/tampered.exe" bs=1 seek="$at" conv=notrunc status=none
  cmp -s "$program" "$dir/tampered.exe" && fail "the byte at $at was not changed"
  ! "$osslsigncode" verify -CAfile "$ca" -in "$dir/tampered.exe" >/dev/null 2>&1 ||
    fail "the program with its byte at $at changed still verifies"

  # The signature adds to the program and changes none of its resources.
  "$objcopy" -O binary -j .rsrc "$program" "$dir/signed.rsrc" &&
    "$objcopy" -O binary -j .rsrc "$unsigned_program" "$dir/unsigned.rsrc" &&
    [ -s "$dir/signed.rsrc" ] && cmp -s "$dir/signed.rsrc" "$dir/unsigned.rsrc" ||
    fail "the signed program's resources differ from the unsigned program's"

  # Nothing unsigned or half-signed left in the build folder.
  found=$(find "$build" -name unsigned.msi -o -name '*.signing')
  [ -z "$found" ] || fail "left in the build folder: $found"
  finish
}

case ${1:-} in
  sign) sign_cases "${@:2}" ;;
  build) signed_build "${@:2}" ;;
  verify) verify_signed_build "${@:2}" ;;
  *)
    echo "usage: signing_test.sh sign|build|verify ..." >&2
    exit 2
    ;;
esac
