import { useTranslation } from 'react-i18next';
import { HudButton, HudDropdown, HudToggle } from '../../hud';
import { isLanguage } from '../../i18n/languages';
import { changeLanguage } from '../../i18n/setup';
import { SettingsField, useFailureText } from './SettingsField';
import type { GeneralSettingsControl } from './useGeneralSettings';

/** Each language under its own name, whatever the interface language. */
const LANGUAGE_OPTIONS = [
  { value: 'fr', label: 'Français' },
  { value: 'en', label: 'English' },
  { value: 'it', label: 'Italiano' },
];

export function GeneralTab({ general }: { general: GeneralSettingsControl }) {
  const { t, i18n } = useTranslation();
  const languageLabel = t('settings.general.language');
  const gpuReady = general.gpus !== null && general.gpus.length > 0;
  const gpuName = general.gpus === null ? '…' : (general.gpus[0] ?? t('settings.general.gpuNotFound'));
  const forceLabel = t('settings.general.forceGpu');
  const failure = useFailureText();

  return (
    <div className="settings-general">
      <SettingsField
        label={languageLabel}
        control={
          <HudDropdown
            ariaLabel={languageLabel}
            options={LANGUAGE_OPTIONS}
            value={i18n.resolvedLanguage ?? i18n.language}
            onChange={(code) => {
              if (isLanguage(code)) void changeLanguage(code);
            }}
          />
        }
        description={t('settings.general.languageDescription')}
      />
      <SettingsField
        label={t('settings.launcher.autoUpdate')}
        control={
          <HudToggle
            aria-label={t('settings.launcher.autoUpdate')}
            checked={general.autoUpdate}
            onChange={general.setAutoUpdate}
          />
        }
        description={t('settings.launcher.autoUpdateDescription')}
      />
      <SettingsField
        label={t('settings.general.gpu')}
        control={<span className="settings-field__value">{gpuName}</span>}
        description={t('settings.general.gpuDescription')}
        error={failure('settings.saveError', general.forceGpuError)}
      >
        <div className="settings-field__row">
          <span className="settings-field__label">{forceLabel}</span>
          <HudToggle
            aria-label={forceLabel}
            checked={general.forceGpu}
            disabled={!gpuReady}
            onChange={general.setForceGpu}
          />
        </div>
      </SettingsField>
      <SettingsField
        label={t('settings.general.multiInstance')}
        control={
          <HudToggle
            aria-label={t('settings.general.multiInstance')}
            checked={general.multiInstance}
            onChange={general.setMultiInstance}
          />
        }
        description={t('settings.general.multiInstanceDescription')}
        tone="warn"
      />
      <SettingsField
        label={t('settings.general.reset')}
        control={
          <HudButton variant="ghost" onClick={general.reset}>
            {t('actions.reset')}
          </HudButton>
        }
        description={t('settings.general.resetDescription')}
      />
    </div>
  );
}
