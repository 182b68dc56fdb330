#!/bin/sh
# For the after-session hook of Debian's mailer, which runs it as ftn: scan
# the inbound /var/spool/ftn/inb (MainBox D:\INB) once the session is over.
# Silent when the run ends with 0; otherwise its whole console, and its code.
KALVREX_HOME=/var/spool/ftn/kalvrex KALVREX_DRIVE_D=/var/spool/ftn NO_COLOR=1 \
  exec /usr/lib/kalvrex/kalvrex-quiet /usr/bin/kalvrex /h
