#include "core/ui_text.h"

// Columns: pt, en, es, fr, de, tr. Button and top-bar labels stay about as
// wide as the Portuguese and English ones, because the fixed button sizes
// and the top bar's room up to the community icons are made for those.
// A row whose key holds "{}" holds exactly one "{}" in every language.
const UiTextRow kUiTextRows[kUiTextRowCount] = {
    // top bar: home
    {{L"INÍCIO", L"HOME", L"INICIO", L"ACCUEIL", L"START", L"ANA SAYFA"}},
    // top bar: account sign-up page
    {{L"REGISTO", L"SIGN UP", L"REGISTRO", L"INSCRIPTION", L"REGISTRIEREN", L"KAYIT OL"}},
    // top bar: shop
    {{L"LOJA", L"SHOP", L"TIENDA", L"BOUTIQUE", L"SHOP", L"MAĞAZA"}},
    // top bar: support
    {{L"SUPORTE", L"SUPPORT", L"SOPORTE", L"SUPPORT", L"SUPPORT", L"DESTEK"}},
    // news card tag
    {{L"NOTAS", L"NOTES", L"NOTAS", L"NOTES", L"NEWS", L"NOTLAR"}},
    // news card button
    {{L"VER MAIS", L"READ MORE", L"LEER MÁS", L"LIRE LA SUITE", L"WEITERLESEN", L"DEVAMINI OKU"}},
    // status strip headline: connecting
    {{L"A LIGAR", L"CONNECTING", L"CONECTANDO", L"CONNEXION", L"VERBINDUNG", L"BAĞLANIYOR"}},
    // status strip detail and worker status: looking for updates
    {{L"A procurar atualizações…", L"Looking for updates…", L"Buscando actualizaciones…",
      L"Recherche de mises à jour…", L"Suche nach Updates…", L"Güncellemeler aranıyor…"}},
    // status strip headline: checking
    {{L"A VERIFICAR", L"CHECKING", L"VERIFICANDO", L"VÉRIFICATION", L"PRÜFUNG", L"KONTROL EDİLİYOR"}},
    // status strip detail and worker status: checking files
    {{L"A verificar ficheiros", L"Checking files", L"Verificando archivos",
      L"Vérification des fichiers", L"Dateien werden geprüft", L"Dosyalar kontrol ediliyor"}},
    // status strip headline: downloading
    {{L"A DESCARREGAR", L"DOWNLOADING", L"DESCARGANDO", L"TÉLÉCHARGEMENT", L"DOWNLOAD", L"İNDİRİLİYOR"}},
    // status strip headline: ready
    {{L"PRONTO", L"READY", L"LISTO", L"PRÊT", L"BEREIT", L"HAZIR"}},
    // status strip detail: ready
    {{L"O jogo está pronto a começar.", L"The game is ready to start.",
      L"El juego está listo para empezar.", L"Le jeu est prêt à démarrer.",
      L"Das Spiel ist startbereit.", L"Oyun başlamaya hazır."}},
    // status strip headline: offline
    {{L"SEM LIGAÇÃO", L"OFFLINE", L"SIN CONEXIÓN", L"HORS LIGNE", L"OFFLINE", L"ÇEVRİMDIŞI"}},
    // status strip detail: offline
    {{L"Podes jogar com os ficheiros atuais.", L"You can play with the current files.",
      L"Puedes jugar con los archivos actuales.", L"Tu peux jouer avec les fichiers actuels.",
      L"Du kannst mit den aktuellen Dateien spielen.", L"Mevcut dosyalarla oynayabilirsin."}},
    // status strip headline: bad signature
    {{L"ASSINATURA INVÁLIDA", L"INVALID SIGNATURE", L"FIRMA NO VÁLIDA", L"SIGNATURE INVALIDE",
      L"UNGÜLTIGE SIGNATUR", L"GEÇERSİZ İMZA"}},
    // status strip detail: bad signature
    {{L"Atualização ignorada por segurança.", L"Update skipped for safety.",
      L"Actualización omitida por seguridad.", L"Mise à jour ignorée par sécurité.",
      L"Update zur Sicherheit übersprungen.", L"Güncelleme güvenlik nedeniyle atlandı."}},
    // status strip headline: the server offered an older release than the one accepted
    {{L"VERSÃO ANTIGA", L"OLDER RELEASE", L"VERSIÓN ANTIGUA", L"VERSION ANCIENNE",
      L"ÄLTERE VERSION", L"ESKİ SÜRÜM"}},
    // status strip detail: the server offered an older release
    {{L"O servidor de atualizações ofereceu uma versão mais antiga.",
      L"The update server offered an older release.",
      L"El servidor de actualizaciones ofreció una versión más antigua.",
      L"Le serveur de mises à jour a proposé une version antérieure.",
      L"Der Update-Server bot eine ältere Version an.",
      L"Güncelleme sunucusu daha eski bir sürüm sundu."}},
    // status strip headline: the server's release record has expired
    {{L"SERVIDOR DESATUALIZADO", L"SERVER OUT OF DATE", L"SERVIDOR DESACTUALIZADO",
      L"SERVEUR PÉRIMÉ", L"SERVER VERALTET", L"SUNUCU GÜNCEL DEĞİL"}},
    // status strip detail: the server's release record has expired
    {{L"A versão do servidor está desatualizada.", L"The server's release is out of date.",
      L"La versión del servidor está desactualizada.", L"La version du serveur est périmée.",
      L"Die Version des Servers ist veraltet.", L"Sunucudaki sürüm güncel değil."}},
    // status strip headline: failed
    {{L"ERRO", L"ERROR", L"ERROR", L"ERREUR", L"FEHLER", L"HATA"}},
    // status strip headline: offline or failed before a first install finished
    {{L"NÃO INSTALADO", L"NOT INSTALLED", L"NO INSTALADO", L"NON INSTALLÉ", L"NICHT INSTALLIERT",
      L"KURULU DEĞİL"}},
    // status strip detail: offline before a first install finished
    {{L"Sem ligação: verifica a internet e tenta de novo.",
      L"No connection: check your internet and try again.",
      L"Sin conexión: revisa internet e inténtalo de nuevo.",
      L"Pas de connexion : vérifie internet et réessaie.",
      L"Offline: Internet prüfen und wiederholen.",
      L"Bağlantı yok: interneti kontrol edip tekrar dene."}},
    // status strip message: bad signature before a first install finished
    {{L"Assinatura inválida: nada foi instalado, por segurança.",
      L"Invalid signature: nothing was installed, for safety.",
      L"Firma no válida: no se instaló nada, por seguridad.",
      L"Signature invalide : rien n'a été installé, par sécurité.",
      L"Ungültige Signatur: Zur Sicherheit wurde nichts installiert.",
      L"Geçersiz imza: güvenlik için hiçbir şey kurulmadı."}},
    // status strip detail after a run that failed or was refused with the game installed
    {{L"Os ficheiros instalados podem estar desatualizados.", L"The installed files may be out of date.",
      L"Los archivos instalados pueden estar desactualizados.",
      L"Les fichiers installés ne sont peut-être pas à jour.",
      L"Die installierten Dateien sind eventuell veraltet.",
      L"Yüklü dosyalar güncel olmayabilir."}},
    // status strip action after an offline or failed run: a normal update run
    {{L"TENTAR DE NOVO", L"TRY AGAIN", L"REINTENTAR", L"RÉESSAYER", L"WIEDERHOLEN", L"TEKRAR DENE"}},
    // play button
    {{L"JOGAR", L"PLAY", L"JUGAR", L"JOUER", L"SPIELEN", L"OYNA"}},
    // shadow level 0
    {{L"Desligadas", L"Off", L"Desactivadas", L"Désactivées", L"Aus", L"Kapalı"}},
    // shadow level 1
    {{L"Muito baixas", L"Very low", L"Muy bajas", L"Très basses", L"Sehr niedrig", L"Çok düşük"}},
    // shadow level 2
    {{L"Baixas", L"Low", L"Bajas", L"Basses", L"Niedrig", L"Düşük"}},
    // shadow level 3
    {{L"Médias", L"Medium", L"Medias", L"Moyennes", L"Mittel", L"Orta"}},
    // shadow level 4
    {{L"Altas", L"High", L"Altas", L"Hautes", L"Hoch", L"Yüksek"}},
    // shadow level 5
    {{L"Muito altas", L"Very high", L"Muy altas", L"Très hautes", L"Sehr hoch", L"Çok yüksek"}},
    // view distance 0
    {{L"Perto", L"Near", L"Cerca", L"Proche", L"Nah", L"Yakın"}},
    // view distance 1
    {{L"Médio", L"Medium", L"Media", L"Moyenne", L"Mittel", L"Orta"}},
    // view distance 2
    {{L"Longe", L"Far", L"Lejos", L"Loin", L"Weit", L"Uzak"}},
    // options panel title
    {{L"OPÇÕES DO JOGO", L"GAME OPTIONS", L"OPCIONES DE JUEGO", L"OPTIONS DU JEU",
      L"SPIELOPTIONEN", L"OYUN AYARLARI"}},
    // options panel: game folder button
    {{L"ABRIR PASTA DO JOGO", L"OPEN GAME FOLDER", L"ABRIR CARPETA", L"OUVRIR LE DOSSIER",
      L"SPIELORDNER ÖFFNEN", L"OYUN KLASÖRÜNÜ AÇ"}},
    // options panel row: resolution
    {{L"Resolução", L"Resolution", L"Resolución", L"Résolution", L"Auflösung", L"Çözünürlük"}},
    // options panel row: full screen switch
    {{L"Ecrã inteiro", L"Full screen", L"Pantalla completa", L"Plein écran", L"Vollbild", L"Tam ekran"}},
    // options panel row: music volume
    {{L"Volume da música", L"Music volume", L"Volumen de la música", L"Volume de la musique",
      L"Musiklautstärke", L"Müzik sesi"}},
    // options panel row: effects volume
    {{L"Volume dos efeitos", L"Effects volume", L"Volumen de efectos", L"Volume des effets",
      L"Effektlautstärke", L"Efekt sesi"}},
    // options panel row: shadows
    {{L"Sombras", L"Shadows", L"Sombras", L"Ombres", L"Schatten", L"Gölgeler"}},
    // options panel row: view distance
    {{L"Distância de visão", L"View distance", L"Distancia de visión", L"Distance de vue",
      L"Sichtweite", L"Görüş mesafesi"}},
    // options panel row: file check
    {{L"Verificar ficheiros", L"Check files", L"Verificar archivos", L"Vérifier les fichiers",
      L"Dateien prüfen", L"Dosyaları kontrol et"}},
    // options panel: repair button while the worker runs
    {{L"A VERIFICAR…", L"CHECKING…", L"VERIFICANDO…", L"VÉRIFICATION…", L"PRÜFUNG LÄUFT…",
      L"KONTROL EDİLİYOR…"}},
    // options panel: repair button
    {{L"REPARAR FICHEIROS", L"REPAIR FILES", L"REPARAR ARCHIVOS", L"RÉPARER LES FICHIERS",
      L"DATEIEN REPARIEREN", L"DOSYALARI ONAR"}},
    // options panel: defaults button
    {{L"PREDEFINIÇÃO", L"DEFAULTS", L"POR DEFECTO", L"PAR DÉFAUT", L"STANDARD", L"VARSAYILAN"}},
    // options panel: save button
    {{L"GUARDAR", L"SAVE", L"GUARDAR", L"ENREGISTRER", L"SPEICHERN", L"KAYDET"}},
    // options panel: the game's configuration file could not be written
    {{L"Não consegui guardar as opções. Verifica a pasta do jogo.",
      L"Could not save the options. Check the game folder.",
      L"No se pudieron guardar las opciones. Revisa la carpeta del juego.",
      L"Impossible d'enregistrer les options. Vérifie le dossier du jeu.",
      L"Die Optionen konnten nicht gespeichert werden. Prüfe den Spielordner.",
      L"Seçenekler kaydedilemedi. Oyun klasörünü kontrol et."}},
    // news detail: open link button
    {{L"ABRIR", L"OPEN", L"ABRIR", L"OUVRIR", L"ÖFFNEN", L"AÇ"}},
    // news detail: close button
    {{L"FECHAR", L"CLOSE", L"CERRAR", L"FERMER", L"SCHLIESSEN", L"KAPAT"}},
    // worker failure: partial file not writable
    {{L"Não consegui escrever {} (pasta só de leitura?)", L"Could not write {} (read-only folder?)",
      L"No se pudo escribir {} (¿carpeta de solo lectura?)",
      L"Impossible d'écrire {} (dossier en lecture seule ?)",
      L"{} konnte nicht geschrieben werden (Ordner schreibgeschützt?)",
      L"{} yazılamadı (klasör salt okunur mu?)"}},
    // worker failure: download incomplete or wrong digest
    {{L"Falhou o download de {} (ficheiro incompleto ou alterado).",
      L"Download of {} failed (incomplete or changed file).",
      L"Falló la descarga de {} (archivo incompleto o alterado).",
      L"Échec du téléchargement de {} (fichier incomplet ou modifié).",
      L"Download von {} fehlgeschlagen (Datei unvollständig oder verändert).",
      L"{} indirilemedi (dosya eksik veya değiştirilmiş)."}},
    // worker failure: launcher self-update
    {{L"Não consegui atualizar o launcher.", L"Could not update the launcher.",
      L"No se pudo actualizar el launcher.", L"Impossible de mettre à jour le launcher.",
      L"Der Launcher konnte nicht aktualisiert werden.", L"Launcher güncellenemedi."}},
    // worker failure: target file held by a running game
    {{L"Não consegui substituir {}. Fecha o jogo e abre o launcher outra vez.",
      L"Could not replace {}. Close the game and open the launcher again.",
      L"No se pudo sustituir {}. Cierra el juego y vuelve a abrir el launcher.",
      L"Impossible de remplacer {}. Ferme le jeu et rouvre le launcher.",
      L"{} konnte nicht ersetzt werden. Schließe das Spiel und öffne den Launcher neu.",
      L"{} değiştirilemedi. Oyunu kapat ve launcher'ı yeniden aç."}},
    // worker failure: the disk holding the game folder is full
    {{L"O disco está cheio: não consegui escrever {}.", L"The disk is full: could not write {}.",
      L"El disco está lleno: no se pudo escribir {}.",
      L"Le disque est plein : impossible d'écrire {}.",
      L"Der Datenträger ist voll: {} konnte nicht geschrieben werden.",
      L"Disk dolu: {} yazılamadı."}},
    // worker failure: a file of the game folder stands where a folder is needed
    {{L"{} é um ficheiro onde o jogo precisa de uma pasta: apaga-o ou muda-lhe o nome.",
      L"{} is a file where the game needs a folder: delete or rename it.",
      L"{} es un archivo donde el juego necesita una carpeta: bórralo o cámbiale el nombre.",
      L"{} est un fichier là où le jeu a besoin d'un dossier : supprime-le ou renomme-le.",
      L"{} ist eine Datei, wo das Spiel einen Ordner braucht: Lösche sie oder benenne sie um.",
      L"{} bir dosya, ama oyunun orada bir klasöre ihtiyacı var: sil ya da adını değiştir."}},
    // worker failure: not enough free space for the run's downloads
    {{L"O disco está cheio: faltam {} para esta atualização.",
      L"The disk is full: this update needs {} more.",
      L"El disco está lleno: faltan {} para esta actualización.",
      L"Le disque est plein : il manque {} pour cette mise à jour.",
      L"Der Datenträger ist voll: für dieses Update fehlen {}.",
      L"Disk dolu: bu güncelleme için {} daha gerekiyor."}},
    // game launch message box: DirectX 9 missing
    {{L"Falta o DirectX 9 neste computador e o jogo não abre sem ele.\n\n"
      L"É gratuito e instala-se uma vez. Queres abrir a página da Microsoft?\n"
      L"Depois de instalar, carrega outra vez em \"Jogar\".",
      L"This computer does not have DirectX 9 and the game cannot start without it.\n\n"
      L"It is free and you install it only once. Open the Microsoft page?\n"
      L"After installing it, press \"Play\" again.",
      L"Falta DirectX 9 en este ordenador y el juego no se abre sin él.\n\n"
      L"Es gratis y se instala una sola vez. ¿Abrir la página de Microsoft?\n"
      L"Cuando lo instales, pulsa otra vez \"Jugar\".",
      L"DirectX 9 manque sur cet ordinateur et le jeu ne démarre pas sans lui.\n\n"
      L"C'est gratuit et ça s'installe une seule fois. Ouvrir la page de Microsoft ?\n"
      L"Après l'installation, clique à nouveau sur \"Jouer\".",
      L"Auf diesem Computer fehlt DirectX 9, ohne das das Spiel nicht startet.\n\n"
      L"Es ist kostenlos und wird nur einmal installiert. Microsoft-Seite öffnen?\n"
      L"Klicke nach der Installation noch einmal auf \"Spielen\".",
      L"Bu bilgisayarda DirectX 9 yok ve oyun onsuz açılmaz.\n\n"
      L"Ücretsizdir ve yalnızca bir kez kurulur. Microsoft sayfası açılsın mı?\n"
      L"Kurduktan sonra tekrar \"Oyna\" düğmesine bas."}},
    // game launch message box: game executable missing
    {{L"Não encontrei o Korvan.exe nesta pasta.", L"Korvan.exe was not found in this folder.",
      L"No se encontró Korvan.exe en esta carpeta.", L"Korvan.exe est introuvable dans ce dossier.",
      L"Korvan.exe wurde in diesem Ordner nicht gefunden.", L"Korvan.exe bu klasörde bulunamadı."}},
    // game launch message box: the game is there but would not start
    {{L"Não consegui iniciar o jogo. Abre as OPÇÕES DO JOGO, carrega em REPARAR FICHEIROS e tenta "
      L"outra vez.",
      L"The game could not be started. Open GAME OPTIONS, press REPAIR FILES and try again.",
      L"No se pudo iniciar el juego. Abre OPCIONES DE JUEGO, pulsa REPARAR ARCHIVOS e inténtalo de "
      L"nuevo.",
      L"Impossible de démarrer le jeu. Ouvre OPTIONS DU JEU, clique sur RÉPARER LES FICHIERS et "
      L"réessaie.",
      L"Das Spiel konnte nicht gestartet werden. Öffne SPIELOPTIONEN, klicke auf DATEIEN REPARIEREN "
      L"und versuche es erneut.",
      L"Oyun başlatılamadı. OYUN AYARLARI'nı aç, DOSYALARI ONAR düğmesine bas ve tekrar dene."}},
    // single-instance message box
    {{L"O launcher já está aberto.", L"The launcher is already open.", L"El launcher ya está abierto.",
      L"Le launcher est déjà ouvert.", L"Der Launcher ist bereits geöffnet.", L"Launcher zaten açık."}},
};
