#!/bin/sh
# SPDX-License-Identifier: EUPL-1.2
# The program looks for db1.mdb in its working directory; the package keeps it in /var/lib/wortava.
cd /var/lib/wortava || exit 1
exec /usr/lib/wortava/wortava "$@"
