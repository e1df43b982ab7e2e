#pragma once
// Starting the game client from the launcher, and showing its folder. The
// caller names the window that owns the boxes and the shell's windows; what
// becomes of that window afterwards is the caller's business.
#include <windows.h>

// Keys of the two message boxes in the interface text table.
inline constexpr wchar_t kDirectXMissingText[] =
    L"Falta o DirectX 9 neste computador e o jogo não abre sem ele.\n\n"
    L"É gratuito e instala-se uma vez. Queres abrir a página da Microsoft?\n"
    L"Depois de instalar, carrega outra vez em \"Jogar\".";
inline constexpr wchar_t kGameMissingText[] = L"Não encontrei o Korvan.exe nesta pasta.";
inline constexpr wchar_t kGameNotStartedText[] =
    L"Não consegui iniciar o jogo. Abre as OPÇÕES DO JOGO, carrega em REPARAR FICHEIROS e tenta "
    L"outra vez.";

// The key of the box a failed start shows for the system's error code, or
// nullptr when there is nothing to tell (the player cancelled). Only a game
// that is not there is reported as missing; one that is there but will not
// start (damaged, of the wrong kind, denied) sends the player to the repair.
const wchar_t* GameStartFailureText(unsigned long error);

// Writes the current interface language's code into config\locale.cfg: two
// ASCII bytes, no line end.
void WriteGameLocale();

// The play action: DirectX check (ProbeDirectX9 of directx_probe.h) (a Yes/No
// box offering the download page when it is missing, then nothing else
// happens), locale file, blank lines out of valdor.cfg, start of Korvan.exe
// with "--kor-launcher" in the game folder. True once the game has started:
// the launcher's work is then done. A start that fails for any reason but the
// player's cancellation shows the box GameStartFailureText names, owned by
// `owner`. Interface thread only.
bool LaunchGame(HWND owner);

// Shows the game folder in the file explorer; the result is not checked.
void OpenGameFolder(HWND owner);
