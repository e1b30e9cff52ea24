#pragma once

#include <QByteArray>
#include <QPaintDevice>
#include <QSize>

#include <memory>

class MetafilePaintEngine;

// A paint device whose painting becomes a Windows metafile: lines, shapes
// and text as the metafile's own records, not a bitmap inside one, so the
// picture stays sharp in the office programs that take it. It draws what a
// chart draws (pens, solid brushes, text, rectangular clips); pictures,
// gradients and patterns are left out. 96 pixels to the inch.
class MetafilePaintDevice : public QPaintDevice
{
public:
    explicit MetafilePaintDevice(const QSize &pixels);
    ~MetafilePaintDevice() override;

    QPaintEngine *paintEngine() const override;
    // The file, once painting has ended.
    QByteArray bytes() const;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    QSize m_size;
    std::unique_ptr<MetafilePaintEngine> m_engine;
};
