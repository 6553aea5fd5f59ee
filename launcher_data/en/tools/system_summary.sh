#!/bin/sh
# Writes a short summary of this computer into a temporary text file and
# opens it with the desktop's viewer for text files.
out=$(mktemp "${TMPDIR:-/tmp}/system-summary-XXXXXX.txt") || exit 1
{
    echo "System summary, $(date '+%Y-%m-%d %H:%M')"
    echo
    echo "Computer:    $(uname -n)"
    echo "System:      $( (. /etc/os-release && echo "$PRETTY_NAME") 2>/dev/null)"
    echo "Kernel:      $(uname -sr) ($(uname -m))"
    echo "Running for: $(uptime -p 2>/dev/null | sed 's/^up //')"
    echo "User:        $(id -un)"
    echo "Processors:  $(nproc 2>/dev/null)"
    echo "Display:     ${DISPLAY:-none}"
    echo
    echo "Memory:"
    free -h 2>/dev/null
    echo
    echo "Disk space of the home folder:"
    df -h "$HOME" 2>/dev/null
} >"$out" 2>&1

if command -v xdg-open >/dev/null 2>&1; then
    exec xdg-open "$out"
elif command -v gio >/dev/null 2>&1 && gio open "$out" 2>/dev/null; then
    exit 0
else
    # xmessage draws with the X server's Latin-1 fonts: it gets the text in that
    # encoding (the title is plain ASCII).
    latin1="$out.latin1"
    if iconv -f UTF-8 -t ISO-8859-1//TRANSLIT "$out" >"$latin1" 2>/dev/null; then
        out=$latin1
    else
        rm -f "$latin1"
    fi
    exec xmessage -title "System summary" -file "$out"
fi
