import type { Catalogue } from './en';

export const fr: Catalogue = {
  common: {
    onlinePlayers_one: '{{count}} joueur en ligne',
    onlinePlayers_other: '{{count}} joueurs en ligne',
    offline: 'Hors ligne',
  },
  actions: {
    launch: 'Lancer le jeu',
    download: 'Télécharger',
    update: 'Mettre à jour',
    stop: 'Arrêter',
    reset: 'Réinitialiser',
  },
  install: {
    eyebrow: '// CONFIGURATION_REQUISE',
    title: 'Installer le jeu',
    description: 'Choisissez le dossier dans lequel installer le jeu.',
    placeholder: 'Aucun dossier sélectionné',
    cancel: 'Annuler',
    downloading: 'TÉLÉCHARGEMENT',
    extracting: 'EXTRACTION',
    done: 'TERMINÉ',
  },
  sidebar: {
    home: 'Home',
    changelog: 'Changelog',
    settings: 'Paramètres',
    discord: 'Discord',
    instagram: 'Instagram',
    x: 'X (Twitter)',
    tiktok: 'TikTok',
    googledrive: 'Google Drive',
  },
  home: {
    gameVersionLabel: 'Version du jeu :',
    notInstalled: 'Non installé',
    connectionRequired: 'Connexion Internet requise',
    moreActions: "Plus d'actions",
    updateKillConfirmTitle: 'Fermer le jeu pour le mettre à jour ?',
    updateKillConfirmDescription:
      "Une ou plusieurs instances du jeu sont en cours d'exécution. Continuer les fermera immédiatement (la progression non sauvegardée sera perdue) avant de lancer la mise à jour.",
    launcherUpdate: {
      title: 'MISE À JOUR DISPONIBLE',
      available: 'Une nouvelle version du launcher ({{version}}) est disponible.',
      downloading: 'TÉLÉCHARGEMENT',
      installing: 'INSTALLATION',
    },
    taglines: [
      'Explorez des planètes hostiles et mystérieuses !',
      'Faites tout ce qui est en votre pouvoir pour gagner votre liberté.',
      "N'échouez pas dans votre mission... ou vous en subirez les conséquences.",
      "L'humanité a besoin de vous. Serez-vous à la hauteur ?",
    ],
  },
  changelog: {
    title: 'Changelog',
    disclaimer: 'Disponible en anglais uniquement',
    description: 'Découvrez les dernières mises à jour et nouveautés du jeu.',
    empty: 'Aucune note de version pour le moment.',
    loading: 'Chargement des notes de version...',
    error: 'Impossible de récupérer les notes de version.',
    offline: 'Connexion Internet requise pour afficher les notes de version.',
    tabs: {
      game: 'Patch Game',
      launcher: 'Patch Launcher',
    },
    groupLatest: 'Dernier patch',
    groupPrevious: 'Patch précédent',
    groupEarlier: 'Ensuite',
  },
  settings: {
    title: 'Paramètres',
    tabs: {
      general: 'Général',
      game: 'Jeu',
      launcher: 'Launcher',
      about: 'À propos',
    },
    general: {
      language: 'Langue',
      languageDescription: "Change la langue utilisée dans toute l'interface du launcher.",
      gpu: 'Carte graphique détectée',
      forceGpu: "Forcer le jeu à l'utiliser",
      gpuDescription:
        "Force le jeu à utiliser cette carte graphique dédiée plutôt que le GPU intégré, pour éviter des problèmes de performances sur certaines configurations.",
      gpuNotFound: 'Aucune détectée',
      multiInstance: 'Autoriser plusieurs instances',
      multiInstanceDescription:
        "Permet de lancer plusieurs instances du jeu en même temps. Peut causer des problèmes et des erreurs de sauvegarde si plusieurs instances écrivent en même temps.",
      reset: 'Réinitialiser les paramètres',
      resetDescription:
        'Remet la langue, le GPU forcé, le multi-instance et les mises à jour automatiques à leurs valeurs par défaut.',
    },
    game: {
      resolution: 'Résolution',
      resolutionDescription: "Définit la résolution d'affichage du jeu (un multiple de 320x240).",
      volume: 'Volume',
      volumeDescription: 'Définit le volume sonore général du jeu.',
      autoSave: 'Sauvegarde automatique',
      autoSaveDescription: 'Sauvegarde automatiquement votre progression pendant que vous jouez.',
      reset: 'Réinitialiser les paramètres du jeu',
      resetDescription:
        'Remet la résolution, la langue, le volume et la sauvegarde automatique à leurs valeurs par défaut.',
      notInstalledNotice:
        "Le jeu n'est pas installé : ces options seront modifiables une fois le jeu installé.",
      restartRequiredNotice:
        "Le jeu est en cours d'exécution : les changements ci-dessous ne prendront effet qu'au prochain redémarrage du jeu.",
      installPath: "Dossier d'installation",
      installPathDescription:
        "Choisissez où le jeu est installé. Si une installation existe déjà, elle sera déplacée vers le nouveau dossier.",
      installPathPendingMove: "Déplacer l'installation vers : {{path}} ?",
      movePathConfirm: 'Déplacer',
      openFolderAction: 'Ouvrir le dossier du jeu',
      installPathMoveError: 'Échec du déplacement : {{error}}',
      migrationProgressLabel: 'DÉPLACEMENT EN COURS',
      uninstall: 'Désinstaller le jeu',
      uninstallAction: 'Désinstaller',
      uninstallDescription: 'Supprime tous les fichiers du jeu installés sur cet ordinateur.',
      uninstallConfirmTitle: 'Désinstaller le jeu ?',
      uninstallConfirmDescription:
        'Cette action supprime définitivement tous les fichiers du jeu installés. Elle est irréversible.',
      uninstallKillConfirmTitle: 'Fermer le jeu pour le désinstaller ?',
      uninstallKillConfirmDescription:
        "Une ou plusieurs instances du jeu sont en cours d'exécution. Continuer les fermera immédiatement (la progression non sauvegardée sera perdue) avant de procéder à la désinstallation.",
    },
    launcher: {
      currentVersion: 'Version actuelle',
      latestVersion: 'Dernière version disponible',
      platform: 'Plateforme',
      tech: 'Technologies',
      autoUpdate: 'Mises à jour automatiques',
      autoUpdateDescription:
        "Télécharge et installe automatiquement les mises à jour du launcher dès qu'elles sont disponibles.",
    },
    about: {
      heading: 'Le projet Quorvalix',
      teamTitle: "L'équipe",
      contributorsTitle: 'Contributions majeures',
      roles: {
        creator_dev: 'Dev & Créateur de Quorvalix',
        dev: 'Dev',
        main_contributor: 'Contributeur principal',
        designer_illustrator: 'Designer & illustrateur',
        team_builder: 'Team Builder',
        english_translator: 'Traductions anglaises',
        pixel_artist: 'Pixel Artist',
      },
      paragraphs: [
        "Quorvalix est un jeu de rôle créé par des fans, inspiré des grandes aventures de capture de créatures et des jeux roguelike.",
        "Il en garde ce qui les rend si appréciés : des combats au tour par tour, des équipes de créatures à entraîner et à faire évoluer, et des objets à trouver en chemin.",
        'Votre objectif : explorer des planètes inconnues, capturer les créatures qui y vivent et affronter des leaders tirés au sort à chaque partie.',
        "Chaque partie est différente : chaque nouvelle tentative apporte de nouvelles planètes, de nouvelles rencontres et de nouvelles stratégies à essayer.",
        'Ce launcher garde le jeu à jour et vous permet de suivre son développement au fil des nouvelles versions.',
      ],
    },
  },
};
