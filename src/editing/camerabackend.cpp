/*
 * Keeps one process-wide factory in a function-local static; create calls it when set, otherwise
 * it makes a QtCameraBackend.
 */
#include "camerabackend.h"

#include "qtcamerabackend.h"

namespace {

CameraBackend::Factory &factory()
{
    static CameraBackend::Factory made;
    return made;
}

} // namespace

void CameraBackend::setFactory(Factory made)
{
    factory() = std::move(made);
}

CameraBackend *CameraBackend::create(QObject *parent)
{
    if (factory())
        return factory()(parent);
    return new QtCameraBackend(parent);
}
