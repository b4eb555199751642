#!/usr/bin/env bash
# Signs a Windows program or a Windows Installer package (Authenticode) with
# osslsigncode: SHA-256 digests, the product's name and web address in the
# signature, and an RFC 3161 time-stamp when a time-stamping server is given.
# Run by the build (signing.cmake).
#
#   sign.sh OPTIONS IN [OUT]
#
# signs IN into OUT, or in place when OUT is not given. Options:
#   --osslsigncode PATH    the osslsigncode to run
#   --pkcs12 FILE          the certificate, its chain and its private key
#   --password-file FILE   the file holding the PKCS#12 file's password
#   --name TEXT            the product's name, shown by Windows as the
#                          signed program's description
#   --url URL              the web address shown with it
#   --timestamp URL        the time-stamping server
#
# The password is read from --password-file, else from the environment
# variable SPC_SIGN_PASSWORD; with neither, or an empty one, the PKCS#12 file
# is opened without one (osslsigncode's -readpass refuses an empty file). A
# password from the environment reaches osslsigncode through a pipe (its
# -readpass takes a file name, here /dev/fd/N): it is never on a command
# line, which any user can read in /proc, nor written to a file. The
# variable is also taken out of the environment of the programs run here.
#
# The signed file is written beside OUT and renamed onto it, so OUT is never
# seen half-written. A file that already carries a signature is refused:
# osslsigncode would replace that signature, and a build that signs twice
# has lost track of which file is which. When signing fails nothing is left
# at OUT, and a file signed in place is removed: the build then makes it
# again (links it again) rather than packaging it unsigned.
set -uo pipefail

usage() {
  echo "usage: sign.sh --osslsigncode PATH --pkcs12 FILE [--password-file FILE] --name TEXT [--url URL]" \
    "[--timestamp URL] IN [OUT]" >&2
  exit 2
}

osslsigncode= pkcs12= password_file= name= url= timestamp=
while [ $# -gt 0 ]; do
  case $1 in
    --osslsigncode | --pkcs12 | --password-file | --name | --url | --timestamp)
      [ $# -ge 2 ] || usage
      option=${1#--}
      printf -v "${option//-/_}" '%s' "$2"
      shift 2
      ;;
    --*) usage ;;
    *) break ;;
  esac
done
[ $# -ge 1 ] && [ $# -le 2 ] && [ -n "$osslsigncode" ] && [ -n "$pkcs12" ] && [ -n "$name" ] || usage
in=$1
out=${2:-$1}

# The password, out of the environment of everything started from here on.
password=
[ -n "$password_file" ] || password=${SPC_SIGN_PASSWORD:-}
unset SPC_SIGN_PASSWORD

partial="$out.signing"
# Nothing is left at OUT, which is IN for a file signed in place.
failed() {
  echo "sign.sh: $*" >&2
  rm -f "$partial" "$out"
  exit 1
}

[ -f "$in" ] || failed "no file $in"
[ -z "$password_file" ] || [ -f "$password_file" ] || failed "no password file $password_file"
if "$osslsigncode" extract-signature -in "$in" -out "$partial" >/dev/null 2>&1; then
  failed "$in is already signed"
fi
rm -f "$partial"

command=("$osslsigncode" sign -pkcs12 "$pkcs12" -h sha256 -n "$name")
[ -z "$url" ] || command+=(-i "$url")
[ -z "$timestamp" ] || command+=(-ts "$timestamp")
command+=(-in "$in" -out "$partial")
sign() {
  if [ -s "$password_file" ]; then
    "${command[@]}" -readpass "$password_file"
  elif [ -n "$password" ]; then
    # printf is the shell's own: the password is on no command line.
    "${command[@]}" -readpass <(printf '%s' "$password")
  else
    "${command[@]}"
  fi
}
# osslsigncode says why it failed on its standard output (a time-stamping
# server it could not reach, a wrong password): shown then, kept quiet else.
if ! said=$(sign 2>&1); then
  [ -z "$said" ] || sed 's/^/osslsigncode: /' <<<"$said" >&2
  failed "osslsigncode could not sign $in with $pkcs12 (its password: SPC_SIGN_PASSWORD_FILE at configure" \
    "time, or SPC_SIGN_PASSWORD in the build's environment)"
fi
mv -f "$partial" "$out" || failed "could not write $out"
