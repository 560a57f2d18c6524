<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>CExplorer1</name>
    <message>
        <source>&lt;p&gt;&lt;b&gt;%1&lt;/b&gt; %2 records sound from a microphone, a line input or what the computer plays, and encodes it to MP3 while it records. When you stop, the recording plays in this window.&lt;/p&gt;&lt;p&gt;&lt;a href=&quot;%3&quot;&gt;%4 home page&lt;/a&gt;&lt;/p&gt;</source>
        <translation>&lt;p&gt;&lt;b&gt;%1&lt;/b&gt; %2 nimmt Ton von einem Mikrofon, einem Line-Eingang oder dem auf, was der Computer abspielt, und kodiert ihn schon während der Aufnahme als MP3. Wenn Sie anhalten, wird die Aufnahme in diesem Fenster abgespielt.&lt;/p&gt;&lt;p&gt;&lt;a href=&quot;%3&quot;&gt;Startseite von %4&lt;/a&gt;&lt;/p&gt;</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>Informationen</translation>
    </message>
</context>
<context>
    <name>COcx1</name>
    <message>
        <source>There is no file at %1.</source>
        <translation>Unter %1 gibt es keine Datei.</translation>
    </message>
    <message>
        <source>%1 is not a readable file.</source>
        <translation>%1 ist keine lesbare Datei.</translation>
    </message>
    <message>
        <source>Cannot play this file</source>
        <translation>Diese Datei kann nicht abgespielt werden</translation>
    </message>
</context>
<context>
    <name>COptionsDialog</name>
    <message>
        <source>%1 keeps every sample as recorded: it has no bitrate to choose.</source>
        <translation>%1 behält jeden Abtastwert wie aufgenommen: Eine Bitrate gibt es dafür nicht zu wählen.</translation>
    </message>
</context>
<context>
    <name>CStopAfterDialog</name>
    <message>
        <source>stops in %1</source>
        <translation>endet in %1</translation>
    </message>
    <message>
        <source>stops at %1 MB</source>
        <translation>endet bei %1 MB</translation>
    </message>
    <message>
        <source>stops after %1 min of silence</source>
        <translation>endet nach %1 min Stille</translation>
    </message>
</context>
<context>
    <name>CZelmoraDlg</name>
    <message>
        <source>If you are unable to record then you need to select the line of source - 

 - Open the sound settings, or the volume control

 - Go to the Input page, or the volume control&apos;s Recording tab 

 - Select the source of recording and unmute it 

 - Close and try your recording again</source>
        <translation>Wenn Sie nicht aufnehmen können, müssen Sie die Aufnahmequelle auswählen - 

 - Öffnen Sie die Toneinstellungen oder die Lautstärkeregelung

 - Gehen Sie zur Seite Eingang oder zum Reiter Aufnahme der Lautstärkeregelung 

 - Wählen Sie die Aufnahmequelle und heben Sie ihre Stummschaltung auf 

 - Schließen Sie und versuchen Sie die Aufnahme erneut</translation>
    </message>
    <message>
        <source>Bitrate</source>
        <translation>Bitrate</translation>
    </message>
    <message>
        <source>Output file</source>
        <translation>Ausgabedatei</translation>
    </message>
    <message>
        <source>No Input Device Available</source>
        <translation>Kein Eingabegerät verfügbar</translation>
    </message>
    <message>
        <source>Con&amp;vert and Save...</source>
        <translation>&amp;Konvertieren...</translation>
    </message>
    <message>
        <source>Convert &amp;Options...</source>
        <translation>Konvertier&amp;optionen...</translation>
    </message>
    <message>
        <source>&amp;Stop Conversion</source>
        <translation>Konvertierung &amp;beenden</translation>
    </message>
    <message>
        <source>A conversion is running. Stop it and quit?</source>
        <translation>Eine Konvertierung läuft. Abbrechen und beenden?</translation>
    </message>
    <message>
        <source>&amp;Stop</source>
        <translation>&amp;Stopp</translation>
    </message>
    <message>
        <source>&amp;Record</source>
        <translation>&amp;Aufnehmen</translation>
    </message>
    <message>
        <source>MP3 Files (*.mp3)</source>
        <translation>MP3-Dateien (*.mp3)</translation>
    </message>
    <message>
        <source>The folder %1 does not exist.</source>
        <translation>Den Ordner %1 gibt es nicht.</translation>
    </message>
    <message>
        <source>%1 could not be opened: no web browser was found to show it.</source>
        <translation>%1 konnte nicht geöffnet werden: Es wurde kein Webbrowser gefunden, der die Seite anzeigt.</translation>
    </message>
    <message>
        <source>A recording is running. Stop it and quit?</source>
        <translation>Eine Aufnahme läuft. Beenden und Programm schließen?</translation>
    </message>
    <message>
        <source>Finishing...</source>
        <translation>Schließt ab...</translation>
    </message>
    <message>
        <source>The recording was stopped after %1 of sound, as set in Stop After.</source>
        <translation>Die Aufnahme wurde nach %1 Ton beendet, wie unter »Beenden nach« eingestellt.</translation>
    </message>
    <message>
        <source>The recording was stopped at %1, the size set in Stop After.</source>
        <translation>Die Aufnahme wurde bei %1 beendet, der unter »Beenden nach« eingestellten Größe.</translation>
    </message>
    <message>
        <source>The recording was stopped after %1 min of silence, as set in Stop After.</source>
        <translation>Die Aufnahme wurde nach %1 min Stille beendet, wie unter »Beenden nach« eingestellt.</translation>
    </message>
    <message>
        <source>The recording is being finished.</source>
        <translation>Die Aufnahme wird gerade abgeschlossen.</translation>
    </message>
    <message>
        <source>A recording is already running.</source>
        <translation>Es läuft bereits eine Aufnahme.</translation>
    </message>
    <message>
        <source>A conversion is running.</source>
        <translation>Es läuft eine Umwandlung.</translation>
    </message>
    <message>
        <source>No recording is running.</source>
        <translation>Es läuft keine Aufnahme.</translation>
    </message>
    <message>
        <source>The recording is not paused.</source>
        <translation>Die Aufnahme ist nicht pausiert.</translation>
    </message>
    <message>
        <source>The recording is already paused.</source>
        <translation>Die Aufnahme ist bereits pausiert.</translation>
    </message>
    <message>
        <source>The last recording was interrupted. Its file %1 is missing.</source>
        <translation>Die letzte Aufnahme wurde unterbrochen. Ihre Datei %1 fehlt.</translation>
    </message>
    <message>
        <source>The last recording was interrupted. What was recorded until then is in %1 (%2).</source>
        <translation>Die letzte Aufnahme wurde unterbrochen. Was bis dahin aufgenommen wurde, steht in %1 (%2).</translation>
    </message>
    <message>
        <source>Open &amp;Folder</source>
        <translation>&amp;Ordner öffnen</translation>
    </message>
    <message>
        <source>&amp;Pause Recording</source>
        <translation>Aufnahme &amp;pausieren</translation>
    </message>
    <message>
        <source>Recording started</source>
        <translation>Aufnahme gestartet</translation>
    </message>
    <message>
        <source>Recording stopped</source>
        <translation>Aufnahme beendet</translation>
    </message>
    <message>
        <source>Stop &amp;After...</source>
        <translation>Beenden &amp;nach...</translation>
    </message>
    <message>
        <source>Add the &amp;Computer&apos;s Sound</source>
        <translation>&amp;Computerton hinzufügen</translation>
    </message>
    <message>
        <source>&amp;Resume Recording</source>
        <translation>Aufnahme &amp;fortsetzen</translation>
    </message>
    <message>
        <source>The folder %1 cannot be used: its name is not valid UTF-8 text. Choose a file in another folder.</source>
        <translation>Der Ordner %1 kann nicht verwendet werden: Sein Name ist kein gültiger UTF-8-Text. Wählen Sie eine Datei in einem anderen Ordner.</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>The windowing platform: xcb, wayland, offscreen.</source>
        <translation>Die Fensterplattform: xcb, wayland, offscreen.</translation>
    </message>
    <message>
        <source>path</source>
        <translation>Pfad</translation>
    </message>
    <message>
        <source>A folder to look for platform plugins in.</source>
        <translation>Ein Ordner, in dem nach Plattform-Plugins gesucht wird.</translation>
    </message>
    <message>
        <source>The desktop&apos;s theme plugin.</source>
        <translation>Das Theme-Plugin der Arbeitsumgebung.</translation>
    </message>
    <message>
        <source>An extra plugin to load (input devices).</source>
        <translation>Ein zusätzlich zu ladendes Plugin (Eingabegeräte).</translation>
    </message>
    <message>
        <source>geometry</source>
        <translation>Geometrie</translation>
    </message>
    <message>
        <source>The main window&apos;s place and size.</source>
        <translation>Position und Größe des Hauptfensters.</translation>
    </message>
    <message>
        <source>file</source>
        <translation>Datei</translation>
    </message>
    <message>
        <source>The main window&apos;s icon.</source>
        <translation>Das Symbol des Hauptfensters.</translation>
    </message>
    <message>
        <source>title</source>
        <translation>Titel</translation>
    </message>
    <message>
        <source>The main window&apos;s title.</source>
        <translation>Der Titel des Hauptfensters.</translation>
    </message>
    <message>
        <source>id</source>
        <translation>Kennung</translation>
    </message>
    <message>
        <source>The session the desktop restores the program into.</source>
        <translation>Die Sitzung, in der die Arbeitsumgebung das Programm wiederherstellt.</translation>
    </message>
    <message>
        <source>The widget style.</source>
        <translation>Der Stil der Bedienelemente.</translation>
    </message>
    <message>
        <source>A style sheet for every widget.</source>
        <translation>Ein Stylesheet für alle Bedienelemente.</translation>
    </message>
    <message>
        <source>The X display to use (xcb).</source>
        <translation>Das zu verwendende X-Display (xcb).</translation>
    </message>
    <message>
        <source>The application&apos;s name for the X resources (xcb).</source>
        <translation>Der Name der Anwendung für die X-Ressourcen (xcb).</translation>
    </message>
    <message>
        <source>settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Settings of Qt&apos;s script debugger.</source>
        <translation>Einstellungen des Skript-Debuggers von Qt.</translation>
    </message>
    <message>
        <source>Lays the windows out from right to left.</source>
        <translation>Ordnet die Fenster von rechts nach links an.</translation>
    </message>
    <message>
        <source>Prints how many widgets were left at the end.</source>
        <translation>Gibt am Ende aus, wie viele Bedienelemente übrig geblieben sind.</translation>
    </message>
    <message>
        <source>Never grabs the mouse or the keyboard (xcb).</source>
        <translation>Übernimmt nie Maus oder Tastatur (xcb).</translation>
    </message>
    <message>
        <source>Grabs even under a debugger (xcb).</source>
        <translation>Übernimmt sie auch unter einem Debugger (xcb).</translation>
    </message>
    <message>
        <source>Talks to the X server synchronously (xcb).</source>
        <translation>Spricht synchron mit dem X-Server (xcb).</translation>
    </message>
    <message>
        <source>Records sound from a microphone, a line input or the computer&apos;s playback and encodes it to MP3 while it records.</source>
        <translation>Nimmt Ton von einem Mikrofon, einem Line-Eingang oder der Wiedergabe des Computers auf und kodiert ihn schon während der Aufnahme als MP3.</translation>
    </message>
    <message>
        <source>Shows the window&apos;s own information page and contacts no server for it.</source>
        <translation>Zeigt die eigene Informationsseite des Fensters und fragt dafür keinen Server an.</translation>
    </message>
    <message>
        <source>%1: %2
Try &apos;%1 --help&apos; for more information.
</source>
        <translation>%1: %2
Weitere Informationen mit »%1 --help«.
</translation>
    </message>
    <message>
        <source>%1: unexpected argument &apos;%2&apos;
Try &apos;%1 --help&apos; for more information.
</source>
        <translation>%1: unerwartetes Argument »%2«
Weitere Informationen mit »%1 --help«.
</translation>
    </message>
    <message>
        <source>Starts recording in the running program, or starts the program and records.</source>
        <translation>Startet die Aufnahme im laufenden Programm, oder startet das Programm und nimmt auf.</translation>
    </message>
    <message>
        <source>Stops the running program&apos;s recording.</source>
        <translation>Beendet die Aufnahme des laufenden Programms.</translation>
    </message>
    <message>
        <source>Pauses the running program&apos;s recording.</source>
        <translation>Hält die Aufnahme des laufenden Programms an.</translation>
    </message>
    <message>
        <source>Resumes the running program&apos;s paused recording.</source>
        <translation>Setzt die angehaltene Aufnahme des laufenden Programms fort.</translation>
    </message>
    <message>
        <source>Starts or stops recording, as the Record/Stop button does; starts the program if it is not running.</source>
        <translation>Startet oder beendet die Aufnahme wie die Schaltfläche Aufnehmen/Stopp; startet das Programm, falls es nicht läuft.</translation>
    </message>
    <message>
        <source>Prints the running program&apos;s state, the seconds recorded and the file: idle, recording or paused.</source>
        <translation>Gibt den Zustand des laufenden Programms, die aufgenommenen Sekunden und die Datei aus: idle, recording oder paused.</translation>
    </message>
    <message>
        <source>%1: Zelmora is not running.
</source>
        <translation>%1: Zelmora läuft nicht.
</translation>
    </message>
    <message>
        <source>%1: --%2 and --%3 cannot be given together
Try &apos;%1 --help&apos; for more information.
</source>
        <translation>%1: --%2 und --%3 können nicht zusammen angegeben werden
Weitere Informationen mit »%1 --help«.
</translation>
    </message>
</context>
<context>
    <name>Converter</name>
    <message>
        <source>The conversion failed: %1</source>
        <translation>Die Konvertierung ist fehlgeschlagen: %1</translation>
    </message>
    <message>
        <source>The converter &quot;ffmpeg&quot; could not be started. Please install FFmpeg and try again.</source>
        <translation>Der Konverter „ffmpeg“ konnte nicht gestartet werden. Bitte installieren Sie FFmpeg und versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>The conversion was stopped.</source>
        <translation>Die Konvertierung wurde abgebrochen.</translation>
    </message>
    <message>
        <source>ffmpeg stopped unexpectedly.</source>
        <translation>ffmpeg wurde unerwartet beendet.</translation>
    </message>
    <message>
        <source>ffmpeg ended with code %1.</source>
        <translation>ffmpeg endete mit dem Code %1.</translation>
    </message>
    <message>
        <source>ffmpeg wrote no file.</source>
        <translation>ffmpeg hat keine Datei geschrieben.</translation>
    </message>
    <message>
        <source>%1 could not be saved: %2</source>
        <translation>%1 konnte nicht gespeichert werden: %2</translation>
    </message>
    <message>
        <source>Converted and Saved</source>
        <translation>Konvertiert und gespeichert</translation>
    </message>
    <message>
        <source>%1 Files (*.%1)</source>
        <translation>%1-Dateien (*.%1)</translation>
    </message>
    <message>
        <source>Please record a file first.</source>
        <translation>Bitte nehmen Sie zuerst eine Datei auf.</translation>
    </message>
    <message>
        <source>The folder %1 does not exist.</source>
        <translation>Den Ordner %1 gibt es nicht.</translation>
    </message>
    <message>
        <source>The recording cannot be converted into itself. Please choose another file.</source>
        <translation>Die Aufnahme kann nicht in sich selbst konvertiert werden. Bitte wählen Sie eine andere Datei.</translation>
    </message>
    <message>
        <source>The conversion could not be started: %1</source>
        <translation>Die Konvertierung konnte nicht gestartet werden: %1</translation>
    </message>
    <message>
        <source>Saving...</source>
        <translation>Wird gespeichert...</translation>
    </message>
    <message>
        <source>Saving... %1%</source>
        <translation>Wird gespeichert... %1 %</translation>
    </message>
</context>
<context>
    <name>DefaultOutputPath</name>
    <message>
        <source>Recording</source>
        <translation>Aufnahme</translation>
    </message>
</context>
<context>
    <name>IDD_ABOUTBOX</name>
    <message>
        <source>This software uses MP3 Lame Encoder located at
https://lame.sourceforge.io/</source>
        <translation>Diese Software verwendet den MP3-Encoder LAME, zu finden unter
https://lame.sourceforge.io/</translation>
    </message>
    <message>
        <source>About Zelmora</source>
        <translation>Über Zelmora</translation>
    </message>
</context>
<context>
    <name>IDD_OPTIONS</name>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>&amp;Abbrechen</translation>
    </message>
    <message>
        <source>&amp;Format</source>
        <translation>&amp;Format</translation>
    </message>
    <message>
        <source>&amp;Bitrate</source>
        <translation>&amp;Bitrate</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>Optionen</translation>
    </message>
</context>
<context>
    <name>IDD_STOP_AFTER</name>
    <message>
        <source>Stop the recording after (leave empty for no limit):</source>
        <translation>Aufnahme beenden nach (leer lassen für keine Grenze):</translation>
    </message>
    <message>
        <source>minutes</source>
        <translation>Minuten</translation>
    </message>
    <message>
        <source>MB of file size</source>
        <translation>MB Dateigröße</translation>
    </message>
    <message>
        <source>minutes of silence</source>
        <translation>Minuten Stille</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Stop After</source>
        <translation>Beenden nach</translation>
    </message>
</context>
<context>
    <name>IDD_ZELMORA_DIALOG</name>
    <message>
        <source>&amp;Record</source>
        <translation>&amp;Aufnehmen</translation>
    </message>
    <message>
        <source>&amp;Browse...</source>
        <translation>Ä&amp;ndern...</translation>
    </message>
    <message>
        <source>Home &amp;Page</source>
        <translation>S&amp;tartseite</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>Convert Options</source>
        <translation>Konvertieroptionen</translation>
    </message>
    <message>
        <source>Convert and Save</source>
        <translation>Konvertieren</translation>
    </message>
    <message>
        <source>&amp;Input Source</source>
        <translation>&amp;Eingang</translation>
    </message>
    <message>
        <source>&amp;Output</source>
        <translation>Aus&amp;gabe</translation>
    </message>
</context>
<context>
    <name>LevelMeter</name>
    <message>
        <source>Input level</source>
        <translation>Eingangspegel</translation>
    </message>
    <message>
        <source>silent</source>
        <translation>still</translation>
    </message>
    <message>
        <source>%1 dBFS</source>
        <translation>%1 dBFS</translation>
    </message>
    <message>
        <source>%1, clipped</source>
        <translation>%1, übersteuert</translation>
    </message>
    <message>
        <source>Left %1; right %2</source>
        <translation>Links %1; rechts %2</translation>
    </message>
</context>
<context>
    <name>PlayerControls</name>
    <message>
        <source>Stop</source>
        <translation>Stopp</translation>
    </message>
    <message>
        <source>Position</source>
        <translation>Position</translation>
    </message>
    <message>
        <source>Volume</source>
        <translation>Lautstärke</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>Abspielen</translation>
    </message>
    <message>
        <source>Unmute</source>
        <translation>Ton einschalten</translation>
    </message>
    <message>
        <source>Mute</source>
        <translation>Stumm schalten</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 von %2</translation>
    </message>
</context>
<context>
    <name>Recorder</name>
    <message>
        <source>The MP3 encoder could not be loaded (%1). Zelmora needs the LAME MP3 encoder library, libmp3lame, to record; please install it (on Debian and Ubuntu, the package libmp3lame0). Nothing was recorded.</source>
        <translation>Der MP3-Encoder konnte nicht geladen werden (%1). Zelmora braucht zum Aufnehmen die Bibliothek des MP3-Encoders LAME, libmp3lame; bitte installieren Sie sie (unter Debian und Ubuntu das Paket libmp3lame0). Es wurde nichts aufgenommen.</translation>
    </message>
    <message>
        <source>The file %1 could not be created: %2. Nothing was recorded.</source>
        <translation>Die Datei %1 konnte nicht angelegt werden: %2. Es wurde nichts aufgenommen.</translation>
    </message>
    <message>
        <source>The MP3 encoder could not be started (%1). Nothing was recorded.</source>
        <translation>Der MP3-Encoder konnte nicht gestartet werden (%1). Es wurde nichts aufgenommen.</translation>
    </message>
    <message>
        <source>The input device could not be opened (%1). Nothing was recorded.</source>
        <translation>Das Eingabegerät konnte nicht geöffnet werden (%1). Es wurde nichts aufgenommen.</translation>
    </message>
    <message>
        <source>The input device stopped delivering sound (%1), so the recording was stopped. What was recorded until then has been kept.</source>
        <translation>Das Eingabegerät liefert keinen Ton mehr (%1), daher wurde die Aufnahme beendet. Was bis dahin aufgenommen wurde, ist erhalten.</translation>
    </message>
    <message>
        <source>The input was unplugged or switched off, so the recording was stopped. What was recorded until then has been kept.</source>
        <translation>Der Eingang wurde ausgesteckt oder ausgeschaltet, daher wurde die Aufnahme beendet. Was bis dahin aufgenommen wurde, ist erhalten.</translation>
    </message>
    <message>
        <source>Writing to %1 failed (%2), so the recording was stopped. What was written until then has been kept and can be played.</source>
        <translation>Das Schreiben nach %1 ist fehlgeschlagen (%2), daher wurde die Aufnahme beendet. Was bis dahin geschrieben wurde, ist erhalten und kann abgespielt werden.</translation>
    </message>
    <message>
        <source>About %1 of sound could not be captured in time and is missing from the recording.</source>
        <translation>Etwa %1 Ton konnten nicht rechtzeitig aufgenommen werden und fehlen in der Aufnahme.</translation>
    </message>
    <message>
        <source>The recording could not be started (%1).</source>
        <translation>Die Aufnahme konnte nicht gestartet werden (%1).</translation>
    </message>
    <message>
        <source>The recording holds only silence: check that the right input is chosen and not muted. The recording has been kept.</source>
        <translation>Die Aufnahme enthält nur Stille: Prüfen Sie, ob der richtige Eingang gewählt und nicht stummgeschaltet ist. Die Aufnahme wurde behalten.</translation>
    </message>
    <message>
        <source>The recording holds only silence: check that the right input is chosen and not muted.</source>
        <translation>Die Aufnahme enthält nur Stille: Prüfen Sie, ob der richtige Eingang gewählt und nicht stummgeschaltet ist.</translation>
    </message>
    <message>
        <source>a folder</source>
        <translation>ein Ordner</translation>
    </message>
    <message>
        <source>a named pipe</source>
        <translation>eine benannte Pipe</translation>
    </message>
    <message>
        <source>a socket</source>
        <translation>ein Socket</translation>
    </message>
    <message>
        <source>a device</source>
        <translation>ein Gerät</translation>
    </message>
    <message>
        <source>something else</source>
        <translation>etwas anderes</translation>
    </message>
    <message>
        <source>The file cannot be recorded into: %1 is %2, not a regular file. Please choose another file. Nothing was recorded.</source>
        <translation>In diese Datei kann nicht aufgenommen werden: %1 ist %2, keine gewöhnliche Datei. Bitte wählen Sie eine andere Datei. Es wurde nichts aufgenommen.</translation>
    </message>
    <message>
        <source>%1 is being recorded by another program, so it cannot be recorded into now. Please choose another file. Nothing was recorded.</source>
        <translation>In %1 nimmt gerade ein anderes Programm auf, daher kann jetzt nicht hinein aufgenommen werden. Bitte wählen Sie eine andere Datei. Es wurde nichts aufgenommen.</translation>
    </message>
    <message>
        <source>%1 has become a symbolic link since it was chosen, so it was not recorded into and the file it leads to was left alone. Please choose the file again. Nothing was recorded.</source>
        <translation>%1 ist seit der Auswahl zu einer symbolischen Verknüpfung geworden, daher wurde nicht hinein aufgenommen, und die Datei, auf die sie verweist, blieb unberührt. Bitte wählen Sie die Datei erneut. Es wurde nichts aufgenommen.</translation>
    </message>
    <message>
        <source>Nothing could be written to %1 (%2), so the recording was stopped. Nothing was recorded.</source>
        <translation>Nach %1 konnte nichts geschrieben werden (%2), daher wurde die Aufnahme beendet. Es wurde nichts aufgenommen.</translation>
    </message>
    <message>
        <source>No sound was recorded; %1 was left as it was.</source>
        <translation>Es wurde kein Ton aufgenommen; %1 blieb unverändert.</translation>
    </message>
    <message>
        <source>No sound was recorded, so no file was made.</source>
        <translation>Es wurde kein Ton aufgenommen, daher wurde keine Datei angelegt.</translation>
    </message>
    <message>
        <source>The folder of %1 was deleted during the recording. The recording has been saved as %2.</source>
        <translation>Der Ordner von %1 wurde während der Aufnahme gelöscht. Die Aufnahme wurde als %2 gespeichert.</translation>
    </message>
    <message>
        <source>The folder of %1 was deleted during the recording, and the recording could not be saved anywhere else (%2).</source>
        <translation>Der Ordner von %1 wurde während der Aufnahme gelöscht, und die Aufnahme konnte nirgends sonst gespeichert werden (%2).</translation>
    </message>
    <message>
        <source>About %1 of the computer&apos;s sound is missing from the recording.</source>
        <translation>Etwa %1 des Computertons fehlen in der Aufnahme.</translation>
    </message>
    <message>
        <source>The computer&apos;s sound could not be recorded (%1): the recording holds the input alone.</source>
        <translation>Der Computerton konnte nicht aufgenommen werden (%1): Die Aufnahme enthält nur den Eingang.</translation>
    </message>
    <message>
        <source>The input could not be recorded (%1): the recording holds the computer&apos;s sound alone.</source>
        <translation>Der Eingang konnte nicht aufgenommen werden (%1): Die Aufnahme enthält nur den Computerton.</translation>
    </message>
    <message>
        <source>The computer&apos;s sound was lost at %1 (%2); the recording went on with the input alone.</source>
        <translation>Der Computerton ging bei %1 verloren (%2); die Aufnahme lief mit dem Eingang allein weiter.</translation>
    </message>
    <message>
        <source>The input was lost at %1 (%2); the recording went on with the computer&apos;s sound alone.</source>
        <translation>Der Eingang ging bei %1 verloren (%2); die Aufnahme lief mit dem Computerton allein weiter.</translation>
    </message>
    <message>
        <source>its output did not answer before the end</source>
        <translation>sein Ausgang antwortete nicht vor dem Ende</translation>
    </message>
    <message>
        <source>there is no output to record</source>
        <translation>es gibt keinen Ausgang zum Aufnehmen</translation>
    </message>
    <message>
        <source>the chosen input is the computer&apos;s sound already</source>
        <translation>der gewählte Eingang ist bereits der Computerton</translation>
    </message>
    <message>
        <source>its output was unplugged or switched off</source>
        <translation>sein Ausgang wurde ausgesteckt oder ausgeschaltet</translation>
    </message>
    <message>
        <source>it was unplugged or switched off</source>
        <translation>er wurde ausgesteckt oder ausgeschaltet</translation>
    </message>
</context>
<context>
    <name>RecordingStatus</name>
    <message>
        <source>%1 kB</source>
        <translation>%1 kB</translation>
    </message>
    <message>
        <source>%1 MB</source>
        <translation>%1 MB</translation>
    </message>
    <message>
        <source>%1 h %2 min left</source>
        <translation>noch %1 h %2 min</translation>
    </message>
    <message>
        <source>%1 min left</source>
        <translation>noch %1 min</translation>
    </message>
    <message>
        <source>%1 s left</source>
        <translation>noch %1 s</translation>
    </message>
    <message>
        <source>Recording status</source>
        <translation>Aufnahmestatus</translation>
    </message>
    <message>
        <source>Elapsed time</source>
        <translation>Verstrichene Zeit</translation>
    </message>
    <message>
        <source>Size and time left</source>
        <translation>Größe und verbleibende Zeit</translation>
    </message>
    <message>
        <source>No sound is reaching the input</source>
        <translation>Am Eingang kommt kein Ton an</translation>
    </message>
    <message>
        <source>Check that the right input is chosen and not muted.</source>
        <translation>Ist der richtige Eingang gewählt und nicht stumm?</translation>
    </message>
    <message>
        <source>waiting for sound</source>
        <translation>warte auf Ton</translation>
    </message>
    <message>
        <source>no sound reaching the input</source>
        <translation>am Eingang kommt kein Ton an</translation>
    </message>
    <message>
        <source>sound arriving</source>
        <translation>Ton kommt an</translation>
    </message>
    <message>
        <source>Recording, %1, %2</source>
        <translation>Aufnahme, %1, %2</translation>
    </message>
    <message>
        <source>Paused</source>
        <translation>Pausiert</translation>
    </message>
    <message>
        <source>Resume</source>
        <translation>Fortsetzen</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Paused %1</source>
        <translation>Pausiert %1</translation>
    </message>
    <message>
        <source>Still paused: press Resume to go on recording.</source>
        <translation>Noch pausiert: Drücken Sie „Fortsetzen“, um weiter aufzunehmen.</translation>
    </message>
    <message>
        <source>paused for %1</source>
        <translation>pausiert seit %1</translation>
    </message>
    <message>
        <source>Level of the computer&apos;s sound</source>
        <translation>Pegel des Computertons</translation>
    </message>
    <message>
        <source>No sound is coming from the computer</source>
        <translation>Vom Computer kommt kein Ton</translation>
    </message>
    <message>
        <source>No sound is reaching the microphone</source>
        <translation>Am Mikrofon kommt kein Ton an</translation>
    </message>
    <message>
        <source>Level of the microphone</source>
        <translation>Pegel des Mikrofons</translation>
    </message>
    <message>
        <source>no sound reaching the microphone</source>
        <translation>kein Ton am Mikrofon</translation>
    </message>
    <message>
        <source>more than 99 h left</source>
        <translation>noch mehr als 99 h</translation>
    </message>
    <message>
        <source>no sound coming from the computer</source>
        <translation>kein Ton vom Computer</translation>
    </message>
    <message>
        <source>Paused, %1, %2</source>
        <translation>Pausiert, %1, %2</translation>
    </message>
</context>
<context>
    <name>StringTable</name>
    <message>
        <source>&amp;About Zelmora...</source>
        <translation>&amp;Über Zelmora...</translation>
    </message>
</context>
<context>
    <name>SystemMenu</name>
    <message>
        <source>Mi&amp;nimize</source>
        <translation>Mi&amp;nimieren</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>S&amp;chließen</translation>
    </message>
</context>
</TS>
