# File servers for the file-server tests (sourced by tools/test after lib.sh):
# vsftpd FTP (LIST only) on 2121, vsftpd FTP without active mode on 2123,
# vsftpd FTPS (explicit TLS) on 2990, pyftpdlib (MLSD) on 2122, the same without
# listed sizes on 2129, and an sshd
# with internal-sftp on 2222, all on 127.0.0.1 and all children of the test
# script. The test user, the test CA (installed into the system trust store)
# and the keys are made once per machine and reused.

fs_setup() {
  local S=/var/lib/kalvora-test-rig
  FS_STATE=$S
  mkdir -p "$S/pki" "$S/ssh" /var/run/vsftpd/empty /run/sshd
  if ! id kvxtest >/dev/null 2>&1; then
    useradd -M -d "$S/home" -s /bin/bash kvxtest || return 1
  fi
  echo 'kvxtest:Kvx-Pass-123' | chpasswd || return 1
  grep -qx /bin/bash /etc/shells || echo /bin/bash >> /etc/shells
  # Fresh homes per run, inside the run's own folder, so that two runs side by
  # side (each in a network namespace of its own) never share a server's files.
  # Tests work in folders of their own below them.
  FS_HOME="$RIG_DIR/home" FS_PYHOME="$RIG_DIR/pyhome"
  chmod 755 "$RIG_DIR"
  mkdir -p "$S/home"
  mkdir -p "$FS_HOME" "$FS_PYHOME"
  chown kvxtest: "$FS_HOME"
  if [ ! -s "$S/pki/server.crt" ] || [ ! -s "$S/pki/ca.crt" ]; then
    openssl req -x509 -newkey rsa:2048 -nodes -days 3650 -subj "/CN=Kalvora Test CA" \
      -keyout "$S/pki/ca.key" -out "$S/pki/ca.crt" \
      -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null || return 1
    openssl req -newkey rsa:2048 -nodes -subj "/CN=localhost" -keyout "$S/pki/server.key" \
      -out "$S/pki/server.csr" 2>/dev/null || return 1
    printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature,keyEncipherment\nextendedKeyUsage=serverAuth\nsubjectAltName=IP:127.0.0.1,DNS:localhost\n' > "$S/pki/server.ext"
    openssl x509 -req -in "$S/pki/server.csr" -CA "$S/pki/ca.crt" -CAkey "$S/pki/ca.key" -CAcreateserial \
      -days 825 -extfile "$S/pki/server.ext" -out "$S/pki/server.crt" 2>/dev/null || return 1
    # A second, untrusted CA for the refusal tests.
    openssl req -x509 -newkey rsa:2048 -nodes -days 3650 -subj "/CN=Kalvora Untrusted CA" \
      -keyout "$S/pki/other-ca.key" -out "$S/pki/other-ca.crt" 2>/dev/null || return 1
  fi
  if ! cmp -s "$S/pki/ca.crt" /usr/local/share/ca-certificates/kalvora-test-ca.crt; then
    cp "$S/pki/ca.crt" /usr/local/share/ca-certificates/kalvora-test-ca.crt && update-ca-certificates >/dev/null 2>&1
  fi
  if [ ! -s "$S/ssh/host_ed25519" ]; then
    ssh-keygen -q -t ed25519 -N '' -f "$S/ssh/host_ed25519" || return 1
  fi
  chmod 600 "$S/ssh/host_ed25519"
  # A second host key for the changed-key tests.
  if [ ! -s "$S/ssh/other_ed25519" ]; then
    ssh-keygen -q -t ed25519 -N '' -f "$S/ssh/other_ed25519" || return 1
  fi
  chmod 600 "$S/ssh/other_ed25519"
}

fs_vsftpd_conf() { # <port> <pasv-min> <pasv-max> <port_enable> [tls]
  cat <<CONF
listen=YES
listen_ipv6=NO
listen_address=127.0.0.1
listen_port=$1
background=NO
anonymous_enable=NO
local_enable=YES
write_enable=YES
local_umask=022
pam_service_name=vsftpd
secure_chroot_dir=/var/run/vsftpd/empty
pasv_enable=YES
pasv_min_port=$2
pasv_max_port=$3
pasv_address=127.0.0.1
port_enable=$4
connect_from_port_20=NO
use_localtime=NO
local_root=$FS_HOME
CONF
  if [ "${5:-}" = tls ]; then
    cat <<CONF
ssl_enable=YES
rsa_cert_file=$FS_STATE/pki/server.crt
rsa_private_key_file=$FS_STATE/pki/server.key
ssl_sslv2=NO
ssl_sslv3=NO
force_local_logins_ssl=YES
force_local_data_ssl=YES
require_ssl_reuse=YES
CONF
  fi
}

fs_start() {
  local D="$RIG_DIR/fileservers"
  mkdir -p "$D"
  fs_setup || { echo "start-fileservers: set-up failed" >&2; return 1; }

  fs_vsftpd_conf 2121 30000 30019 YES > "$D/ftp.conf"
  fs_vsftpd_conf 2123 30020 30029 NO > "$D/ftp-noport.conf"
  fs_vsftpd_conf 2990 30030 30049 YES tls > "$D/ftps.conf"
  /usr/sbin/vsftpd "$D/ftp.conf" 0>"$D/ftp.err" & rig_track $!
  /usr/sbin/vsftpd "$D/ftp-noport.conf" 0>"$D/ftp-noport.err" & rig_track $!
  /usr/sbin/vsftpd "$D/ftps.conf" 0>"$D/ftps.err" & rig_track $!

  cat > "$D/mlsd.py" <<PY
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer
import logging
logging.basicConfig(level=logging.WARNING)
a = DummyAuthorizer(); a.add_user("kvxtest", "Kvx-Pass-123", "$FS_PYHOME", perm="elradfmwMT")
FTPHandler.authorizer = a; FTPHandler.passive_ports = range(30060, 30100)
FTPServer(("127.0.0.1", 2122), FTPHandler).serve_forever()
PY
  /usr/bin/python3 "$D/mlsd.py" 2>"$D/mlsd.err" & rig_track $!

  # The same server kind on the vsftpd home, listing no sizes (MLSD without
  # the "size" fact): what is fetched may never rest on a listed size.
  cat > "$D/mlsd-nosize.py" <<PY
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer
import logging
logging.basicConfig(level=logging.WARNING)
class NoSizes(FTPHandler):
    def __init__(self, *args, **kwargs):
        super().__init__(*args, **kwargs)
        self._current_facts = [f for f in self._current_facts if f != 'size']
        self._available_facts = [f for f in self._available_facts if f != 'size']
a = DummyAuthorizer(); a.add_user("kvxtest", "Kvx-Pass-123", "$FS_HOME", perm="elradfmwMT")
NoSizes.authorizer = a; NoSizes.passive_ports = range(30140, 30170)
FTPServer(("127.0.0.1", 2129), NoSizes).serve_forever()
PY
  /usr/bin/python3 "$D/mlsd-nosize.py" 2>"$D/mlsd-nosize.err" & rig_track $!

  cat > "$D/sshd_config" <<CONF
Port 2222
ListenAddress 127.0.0.1
HostKey $FS_STATE/ssh/host_ed25519
PidFile none
UsePAM yes
PasswordAuthentication yes
KbdInteractiveAuthentication no
PubkeyAuthentication no
AllowUsers kvxtest
Subsystem sftp internal-sftp
ForceCommand internal-sftp -d $FS_HOME
CONF
  /usr/sbin/sshd -D -e -f "$D/sshd_config" 2>"$D/sshd.err" & KV_SFTP_PID=$!; rig_track $KV_SFTP_PID

  local p
  for p in 2121 2123 2990 2122 2129 2222; do
    rig_wait 10 rig_port_open $p || echo "start-fileservers: port $p did not open" >&2
  done

  export KV_FTP_HOST=127.0.0.1 KV_FTP_PORT=2121 KV_FTP_NOPORT_PORT=2123 KV_FTPS_PORT=2990
  export KV_MLSD_PORT=2122 KV_MLSD_NOSIZE_PORT=2129 KV_SFTP_PORT=2222 KV_SFTP_PID
  export KV_FTP_USER=kvxtest KV_FTP_PASS='Kvx-Pass-123'
  export KV_FTP_HOME="$FS_HOME" KV_MLSD_HOME="$FS_PYHOME"
  export KV_FTP_CONF="$D/ftp.conf" KV_SSHD_CONF="$D/sshd_config"
  export KV_TEST_CA="$FS_STATE/pki/ca.crt" KV_UNTRUSTED_CA="$FS_STATE/pki/other-ca.crt"
  KV_SFTP_KNOWN_HOST="[127.0.0.1]:2222 $(cut -d' ' -f1,2 "$FS_STATE/ssh/host_ed25519.pub")"
  KV_SFTP_OTHER_KEY="$FS_STATE/ssh/other_ed25519"
  export KV_SFTP_KNOWN_HOST KV_SFTP_OTHER_KEY
}

fs_start || echo "start-fileservers: file servers not started" >&2
