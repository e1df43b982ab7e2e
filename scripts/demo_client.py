#!/usr/bin/env python3
"""Makes the demo's game client: folders of generated game files of varied
sizes, the launcher's news and links files, and the stand-in Korvan.exe.

    demo_client.py OUT_DIR STAND_IN_EXE
"""
import hashlib
import os
import shutil
import sys

NEWS = """KORVAN-NEWS 1
[card]
tag=NOTAS
title=Patch 2.0.4 no ar
title.en=Patch 2.0.4 is live
title.es=El parche 2.0.4 ya está aquí
date=31 DEZ 2026
date.en=31 DEC 2026
text=Novas masmorras em Valdor e equilíbrio das classes.\\nLê as notas completas no site.
text.en=New dungeons in Valdor and class balance.\\nRead the full notes on the website.
link=https://korvan.example/notes/2.0.4
image=news_patch.jpg
[card]
tag=EVENTO
tag.en=EVENT
title=Festival do Solstício
title.en=Solstice Festival
title.fr=Festival du solstice
title.de=Sonnwendfest
date=ATÉ 7 JAN
date.en=UNTIL 7 JAN
text=Fogueiras em todas as cidades e o dobro da experiência ao fim de semana.
text.en=Bonfires in every city and double experience over the weekend.
link=https://korvan.example/events/solstice
[card]
tag=COMUNIDADE
tag.en=COMMUNITY
title=Torneio das Guildas
title.en=Guild Tournament
date=INSCRIÇÕES ABERTAS
date.en=SIGN-UPS OPEN
text=Junta a tua guilda e luta pelo estandarte de Korvan.
text.en=Gather your guild and fight for the banner of Korvan.
this line has no equals sign and is ignored
note=a key nobody reads: a comment
[card]
text=A card without a title is never shown.
"""

LINKS = """# Community links of the demo server
register=https://korvan.example/register
wiki=https://wiki.korvan.example/
shop=https://shop.korvan.example/
support=https://discord.gg/korvan-demo
discord=https://discord.gg/korvan-demo
instagram=https://instagram.com/korvan.example
youtube=https://youtube.com/@korvan.example
facebook=https://facebook.com/korvan.example
tiktok=
"""


def block(seed, size):
    """Deterministic incompressible-looking bytes."""
    out = bytearray()
    counter = 0
    while len(out) < size:
        out += hashlib.sha256(f"{seed}:{counter}".encode()).digest() * 32
        counter += 1
    return bytes(out[:size])


def write(root, rel, data):
    path = os.path.join(root, *rel.split("/"))
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def main():
    out, stand_in = sys.argv[1], sys.argv[2]
    if os.path.exists(out):
        shutil.rmtree(out)
    os.makedirs(out)
    files = {
        "data/items.dat": 700 * 1024,
        "data/skills.dat": 180 * 1024,
        "data/quests/valdor.qst": 64 * 1024,
        "data/quests/northmarch.qst": 48 * 1024,
        "maps/valdor.map": 3 * 1024 * 1024,
        "maps/frostpeak.map": 2 * 1024 * 1024,
        "sound/music/theme.ogg": 5 * 1024 * 1024,
        "sound/effects.pck": 1536 * 1024,
        "video/intro.bik": 24 * 1024 * 1024,
        "readme.txt": 0,
    }
    for rel, size in files.items():
        write(out, rel, block(rel, size))
    write(out, "readme.txt", "Korvan demo client.\r\n".encode())
    write(out, "launcher/news.txt", NEWS.encode("utf-8"))
    write(out, "launcher/links.txt", LINKS.encode("utf-8"))
    news_picture = os.path.join(os.path.dirname(__file__), "..", "resources", "images", "news_2.jpg")
    if os.path.exists(news_picture):
        shutil.copy(news_picture, os.path.join(out, "launcher", "news_patch.jpg"))
    shutil.copy(stand_in, os.path.join(out, "Korvan.exe"))


if __name__ == "__main__":
    main()
