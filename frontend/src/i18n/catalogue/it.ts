import type { Catalogue } from './en';

export const it: Catalogue = {
  common: {
    onlinePlayers_one: '{{count}} giocatore online',
    onlinePlayers_other: '{{count}} giocatori online',
    offline: 'Offline',
  },
  actions: {
    launch: 'Avvia il gioco',
    download: 'Scarica',
    update: 'Aggiorna',
    stop: 'Ferma',
    reset: 'Ripristina',
  },
  install: {
    eyebrow: '// CONFIGURAZIONE_RICHIESTA',
    title: 'Installa il gioco',
    description: 'Scegli la cartella in cui installare il gioco.',
    placeholder: 'Nessuna cartella selezionata',
    cancel: 'Annulla',
    downloading: 'DOWNLOAD IN CORSO',
    extracting: 'ESTRAZIONE',
    done: 'COMPLETATO',
  },
  sidebar: {
    home: 'Home',
    changelog: 'Changelog',
    settings: 'Impostazioni',
    discord: 'Discord',
    instagram: 'Instagram',
    x: 'X (Twitter)',
    tiktok: 'TikTok',
    googledrive: 'Google Drive',
  },
  home: {
    gameVersionLabel: 'Versione del gioco:',
    notInstalled: 'Non installato',
    connectionRequired: 'Connessione a Internet richiesta',
    moreActions: 'Altre azioni',
    updateKillConfirmTitle: 'Chiudere il gioco per aggiornarlo?',
    updateKillConfirmDescription:
      "Una o più istanze del gioco sono in esecuzione. Continuando verranno chiuse immediatamente (i progressi non salvati andranno persi) prima di avviare l'aggiornamento.",
    launcherUpdate: {
      title: 'AGGIORNAMENTO DISPONIBILE',
      available: 'È disponibile una nuova versione del launcher ({{version}}).',
      downloading: 'DOWNLOAD IN CORSO',
      installing: 'INSTALLAZIONE',
    },
    taglines: [
      'Esplora pianeti ostili e misteriosi!',
      'Fai tutto ciò che è in tuo potere per guadagnare la tua libertà.',
      'Non fallire la tua missione... o ne subirai le conseguenze.',
      "L'umanità ha bisogno di te. Sarai all'altezza?",
    ],
  },
  changelog: {
    title: 'Changelog',
    disclaimer: 'Disponibile solo in inglese',
    description: 'Scopri gli ultimi aggiornamenti e le novità del gioco.',
    empty: 'Ancora nessuna nota di rilascio.',
    loading: 'Caricamento delle note di rilascio...',
    error: 'Impossibile recuperare le note di rilascio.',
    offline: 'Connessione a Internet richiesta per vedere le note di rilascio.',
    tabs: {
      game: 'Patch Game',
      launcher: 'Patch Launcher',
    },
    groupLatest: 'Ultima patch',
    groupPrevious: 'Patch precedente',
    groupEarlier: 'Poi',
  },
  settings: {
    title: 'Impostazioni',
    tabs: {
      general: 'Generale',
      game: 'Gioco',
      launcher: 'Launcher',
      about: 'Informazioni',
    },
    general: {
      language: 'Lingua',
      languageDescription: "Cambia la lingua usata in tutta l'interfaccia del launcher.",
      gpu: 'Scheda grafica rilevata',
      forceGpu: 'Forza il gioco a usarla',
      gpuDescription:
        'Forza il gioco a usare questa scheda grafica dedicata invece della GPU integrata, per evitare problemi di prestazioni su alcune configurazioni.',
      gpuNotFound: 'Nessuna rilevata',
      multiInstance: 'Consenti più istanze',
      multiInstanceDescription:
        'Permette di avviare più istanze del gioco contemporaneamente. Può causare problemi ed errori nei salvataggi se più istanze scrivono nello stesso momento.',
      reset: 'Ripristina impostazioni',
      resetDescription:
        'Riporta lingua, GPU forzata, istanze multiple e aggiornamenti automatici ai valori predefiniti.',
    },
    game: {
      resolution: 'Risoluzione',
      resolutionDescription: 'Imposta la risoluzione di visualizzazione del gioco (un multiplo di 320x240).',
      volume: 'Volume',
      volumeDescription: 'Imposta il volume generale del gioco.',
      autoSave: 'Salvataggio automatico',
      autoSaveDescription: 'Salva automaticamente i tuoi progressi mentre giochi.',
      reset: 'Ripristina impostazioni del gioco',
      resetDescription:
        'Riporta risoluzione, lingua, volume e salvataggio automatico ai valori predefiniti.',
      notInstalledNotice:
        'Il gioco non è installato: queste opzioni diventeranno modificabili una volta installato il gioco.',
      restartRequiredNotice:
        'Il gioco è in esecuzione: le modifiche qui sotto avranno effetto solo al prossimo riavvio del gioco.',
      installPath: 'Cartella di installazione',
      installPathDescription:
        "Scegli dove installare il gioco. Se esiste già un'installazione, verrà spostata nella nuova cartella.",
      installPathPendingMove: "Spostare l'installazione in: {{path}}?",
      movePathConfirm: 'Sposta',
      openFolderAction: 'Apri la cartella del gioco',
      installPathMoveError: 'Spostamento fallito: {{error}}',
      migrationProgressLabel: 'SPOSTAMENTO IN CORSO',
      uninstall: 'Disinstalla il gioco',
      uninstallAction: 'Disinstalla',
      uninstallDescription: 'Rimuove tutti i file del gioco installati su questo computer.',
      uninstallConfirmTitle: 'Disinstallare il gioco?',
      uninstallConfirmDescription:
        "Questa operazione elimina definitivamente tutti i file del gioco installati. L'azione non può essere annullata.",
      uninstallKillConfirmTitle: 'Chiudere il gioco per disinstallarlo?',
      uninstallKillConfirmDescription:
        'Una o più istanze del gioco sono in esecuzione. Continuando verranno chiuse immediatamente (i progressi non salvati andranno persi) prima di procedere con la disinstallazione.',
    },
    launcher: {
      currentVersion: 'Versione attuale',
      latestVersion: 'Ultima versione disponibile',
      platform: 'Piattaforma',
      tech: 'Tecnologie',
      autoUpdate: 'Aggiornamenti automatici',
      autoUpdateDescription:
        'Scarica e installa automaticamente gli aggiornamenti del launcher non appena sono disponibili.',
    },
    about: {
      heading: 'Il progetto Quorvalix',
      teamTitle: 'Il team',
      contributorsTitle: 'Contributi principali',
      roles: {
        creator_dev: 'Dev & Creatore di Quorvalix',
        dev: 'Dev',
        main_contributor: 'Contributore principale',
        designer_illustrator: 'Designer & illustratore',
        team_builder: 'Team Builder',
        english_translator: 'Traduzioni in inglese',
        pixel_artist: 'Pixel Artist',
      },
      paragraphs: [
        'Quorvalix è un gioco di ruolo creato dai fan, ispirato alle classiche avventure di cattura di creature e ai giochi roguelike.',
        'Ne conserva ciò che li ha resi amati: battaglie a turni, squadre di creature da allenare e far evolvere, e oggetti da trovare lungo il cammino.',
        'Il tuo obiettivo: esplorare pianeti inesplorati, catturare le creature che li abitano e affrontare leader scelti a caso a ogni partita.',
        'Ogni partita è diversa: ogni nuovo tentativo porta nuovi pianeti, nuovi incontri e nuove strategie da provare.',
        'Questo launcher mantiene il gioco aggiornato e ti permette di seguirne lo sviluppo man mano che escono nuove versioni.',
      ],
    },
  },
};
