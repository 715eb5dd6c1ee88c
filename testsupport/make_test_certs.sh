#!/bin/sh
# SPDX-FileCopyrightText: 2026 The uk-lemma developers
# SPDX-License-Identifier: MIT
# Makes the throwaway certificates the network tests use, in <outdir>:
#   ca.pem                       a CA that exists only for this build
#   server.pem, server-key.pem   localhost / 127.0.0.1, signed by that CA
#   untrusted.pem, untrusted-key.pem
#                                self-signed for the same names, so the only thing
#                                wrong with it is that nobody trusts it
# Nothing here is ever committed; every run makes new keys.
#
# Every certificate signature is RSA, while the server's own key is EC (quick to
# make). An ECDSA signature's r and s vary in length: about one in 128 has one
# of them a byte or more short, and Wine's crypt32 (8.0) rejects such a
# signature as invalid (CERT_TRUST_IS_NOT_SIGNATURE_VALID, Schannel's
# "CertGetCertificateChain error mask: 0x00000008") where OpenSSL and Windows
# accept it. An RSA signature has a fixed length, so no run depends on luck.
set -eu

if [ $# -ne 1 ]; then
    echo "usage: $0 <outdir>" >&2
    exit 2
fi
outdir=$1
mkdir -p "$outdir"

# Built beside the target and moved in at the end, so a reader never sees a
# half-written set (a key from this run with a certificate from the last).
work=$(mktemp -d "$outdir/.make-certs.XXXXXX")
trap 'rm -rf "$work"' EXIT

cat >"$work/leaf.ext" <<'EOF'
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature
extendedKeyUsage = serverAuth
subjectAltName = DNS:localhost, IP:127.0.0.1
EOF

ec_key() {
    openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$1" 2>/dev/null
}
# For the keys that sign certificates.
rsa_key() {
    openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out "$1" 2>/dev/null
}

rsa_key "$work/ca-key.pem"
openssl req -x509 -new -key "$work/ca-key.pem" -sha256 -days 30 \
    -subj "/CN=uk-lemma throwaway test CA" \
    -addext "basicConstraints = critical, CA:TRUE" \
    -addext "keyUsage = critical, keyCertSign, cRLSign" \
    -out "$work/ca.pem"

ec_key "$work/server-key.pem"
openssl req -new -key "$work/server-key.pem" -subj "/CN=localhost" -out "$work/server.csr"
openssl x509 -req -in "$work/server.csr" -CA "$work/ca.pem" -CAkey "$work/ca-key.pem" \
    -CAcreateserial -sha256 -days 30 -extfile "$work/leaf.ext" -out "$work/server.pem" 2>/dev/null

rsa_key "$work/untrusted-key.pem"
openssl req -x509 -new -key "$work/untrusted-key.pem" -sha256 -days 30 \
    -subj "/CN=localhost" \
    -addext "subjectAltName = DNS:localhost, IP:127.0.0.1" \
    -out "$work/untrusted.pem"

for f in ca.pem server.pem server-key.pem untrusted.pem untrusted-key.pem; do
    mv -f "$work/$f" "$outdir/$f"
done

# forged.pem, forged-key.pem: signed by the CA but with no subjectAltName and a
# common name that tries to pass for output: a line feed, a second
# "HTTP error:" line, terminal escape sequences, a carriage return. A client
# that quotes the name in its error must not let it become two lines.
forged_cn=$(printf 'localhost\nHTTP error: forged\033[31m\033]0;x\007\r!')
ec_key "$work/forged-key.pem"
openssl req -new -key "$work/forged-key.pem" -subj "/CN=$forged_cn" -out "$work/forged.csr"
printf 'basicConstraints = critical, CA:FALSE\nextendedKeyUsage = serverAuth\n' >"$work/forged.ext"
openssl x509 -req -in "$work/forged.csr" -CA "$outdir/ca.pem" -CAkey "$work/ca-key.pem" \
    -CAcreateserial -CAserial "$work/forged.srl" -sha256 -days 30 -extfile "$work/forged.ext" -out "$work/forged.pem" 2>/dev/null
mv -f "$work/forged.pem" "$outdir/forged.pem"
mv -f "$work/forged-key.pem" "$outdir/forged-key.pem"
