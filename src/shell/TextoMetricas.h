#pragma once

#include "util/MetricasServico.h"

#include <QByteArray>

// The service's figures in Prometheus' text exposition format (version 0.0.4), as the text-file
// collector of a node exporter reads them: each family with its "# HELP" and "# TYPE" lines,
// counters ending in "_total", times in seconds. The names and their meaning are listed in the
// README's section for the chain's monitoring.
QByteArray TextoMetricas(const MetricasServico& metricas);
