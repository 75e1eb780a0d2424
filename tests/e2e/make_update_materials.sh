#!/bin/sh
# Makes the end-to-end build's update materials in the folder given: a minisign key pair
# (key.pub, key.sec, and pubkey.b64 for QUENLOR_UPDATE_PUBKEY), a test CA (ca.pem, for
# QUENLOR_UPDATE_EXTRA_CA) and a server certificate for 127.0.0.1 (server.pem, server.key).
# Made once: the build compiles the key and the CA's path in, so they stay while it exists.
set -eu
dir=$1
[ -f "$dir/ready" ] && exit 0
mkdir -p "$dir"
cd "$dir"
minisign -G -W -f -p key.pub -s key.sec >/dev/null
base64 -w0 key.pub >pubkey.b64
ec="-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes"
# The CA's key is RSA, so that what it signs carries an RSA signature: Wine's certificate checks
# refuse an ECDSA signature whose r or s is shorter than the curve (about one certificate in a
# hundred and thirty: "CertGetCertificateChain error mask: 0x00000008", signature not valid),
# which failed the Windows tests' loopback HTTPS at random. The server's own key stays EC.
openssl req -x509 -days 3650 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -subj "/CN=Quenlor E2E Test CA" \
  -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign 2>/dev/null
openssl req $ec -keyout server.key -out server.csr -subj "/CN=127.0.0.1" 2>/dev/null
printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' >server.ext
openssl x509 -req -days 3650 -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -extfile server.ext \
  -out server.pem 2>/dev/null
touch ready
