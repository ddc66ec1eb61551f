// The Qt window comes here.
namespace plat::qt {}
