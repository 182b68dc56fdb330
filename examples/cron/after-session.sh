#!/bin/sh
# For a mailer's after-session hook: scan the inbound once the session is
# over. Point the mailer's "run after session" (or "exec") setting at it.
# Silent when the run ends with 0; otherwise its whole console, and its code.
KALVREX_HOME=/srv/fido/kalvrex KALVREX_DRIVE_D=/srv/fido NO_COLOR=1 \
  exec /usr/lib/kalvrex/kalvrex-quiet /usr/bin/kalvrex /h
