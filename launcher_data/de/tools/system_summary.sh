#!/bin/sh
# Schreibt eine kurze Übersicht über diesen Rechner in eine temporäre
# Textdatei und öffnet sie mit dem Textbetrachter der Arbeitsumgebung.
out=$(mktemp "${TMPDIR:-/tmp}/systemuebersicht-XXXXXX.txt") || exit 1
{
    echo "Systemübersicht, $(date '+%d.%m.%Y %H:%M')"
    echo
    echo "Rechner:         $(uname -n)"
    echo "System:          $( (. /etc/os-release && echo "$PRETTY_NAME") 2>/dev/null)"
    echo "Kernel:          $(uname -sr) ($(uname -m))"
    echo "Läuft seit:      $(uptime -p 2>/dev/null | sed 's/^up //')"
    echo "Benutzer:        $(id -un)"
    echo "Prozessoren:     $(nproc 2>/dev/null)"
    echo "Bildschirm:      ${DISPLAY:-keiner}"
    echo
    echo "Arbeitsspeicher:"
    LC_ALL=C free -h 2>/dev/null
    echo
    echo "Plattenplatz des persönlichen Ordners:"
    df -h "$HOME" 2>/dev/null
} >"$out" 2>&1

if command -v xdg-open >/dev/null 2>&1; then
    exec xdg-open "$out"
elif command -v gio >/dev/null 2>&1 && gio open "$out" 2>/dev/null; then
    exit 0
else
    # xmessage zeichnet mit den Latin-1-Schriften des X-Servers: Es bekommt den
    # Text in dieser Kodierung, den Titel in der des Gebietsschemas (UTF-8,
    # sonst Latin-1).
    latin1="$out.latin1"
    if iconv -f UTF-8 -t ISO-8859-1//TRANSLIT "$out" >"$latin1" 2>/dev/null; then
        out=$latin1
    else
        rm -f "$latin1"
    fi
    title="Systemübersicht"
    if [ "$(locale charmap 2>/dev/null)" != UTF-8 ]; then
        title=$(printf '%s' "$title" | iconv -f UTF-8 -t ISO-8859-1)
    fi
    exec xmessage -title "$title" -file "$out"
fi
