import { useTranslation } from 'react-i18next';

/** Stand-in until the page itself is built; keeps navigation working. */
export function ChangelogPage() {
  const { t } = useTranslation();
  return (
    <div className="page page-placeholder">
      <h1 className="page-title">{t('sidebar.changelog')}</h1>
    </div>
  );
}
