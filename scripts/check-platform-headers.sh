#!/usr/bin/env bash
# Fails when a source file outside src/platform/ includes a header of the operating system
# (POSIX, Linux or Windows): everything the system gives goes through the platform layer, so
# that the rest of the code is the same on every system.
set -eu
cd "$(dirname "$0")/.."
system_headers='unistd|poll|spawn|fcntl|dlfcn|pthread|sched|signal|dirent|termios|langinfo|ucontext|execinfo|semaphore|strings|syslog|pwd|grp|netdb|link|elf|libgen|fnmatch|glob|wordexp|iconv|nl_types|mqueue|aio|features|malloc|alloca|windows|winbase|winnt|winternl|processthreadsapi|synchapi|io|direct|conio|process|psapi|tlhelp32|sys/[a-z_/]+|linux/[a-z_/]+|asm/[a-z_/]+|bits/[a-z_/]+|arpa/[a-z_/]+|netinet/[a-z_/]+'
failures=0
while IFS= read -r file; do
  while IFS= read -r header; do
    echo "check-platform-headers: $file includes <$header>, which only src/platform/ may use" >&2
    failures=$((failures + 1))
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*<\([^>]*\)>.*/\1/p' "$file" |
    grep -E "^($system_headers)\.h$" || true)
done < <(find src include -name '*.h' -o -name '*.cpp' | grep -v '^src/platform/' | sort)
if [ "$failures" -ne 0 ]; then
  echo "check-platform-headers: $failures system header(s) included outside src/platform/" >&2
  exit 1
fi
echo "check-platform-headers: only src/platform/ includes the system's own headers" >&2
